#include "MainFormSrc.h"

#include "AboutFormSrc.h"
#include "Application.h"
#include "CaptionLabel.h"
#include "Charset.h"
#include "Colors.h"
#include "DialogPlacer.h"
#include "LabelFontDialog.h"
#include "ProgramIcon.h"

#include <QCloseEvent>
#include <QAbstractItemView>
#include <QColorDialog>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

using namespace kadrix;

TMainForm* MainForm = nullptr;

namespace {

QString DecodeName(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString LocalFileOf(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    MainForm = this;
    setWindowTitle(QStringLiteral("Kadrix"));
    setWindowIcon(QIcon(ProgramIcon()));
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    Label = new CaptionLabel(this);
    setCentralWidget(Label);
    labelFont_.PixelsPerInch = std::max(1, logicalDpiY());
    labelFont_.SetSize(12);
    SetLabelFont(labelFont_);

    CreateMenus();
    CreateDialogs();

    Timer = new QTimer(this);
    // The default coarse timer may fire up to 5% off the interval.
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, [this] { Guarded([this] { playback_.TimerTimer(); }); });

    SetOuterRect(kDesignedRect);

    playback_.SetListener(this);
    playback_.UpdateTitle("");
    // Everything the engine starts with, shown once.
    for (auto p : {Property::TimerEnabled, Property::Start1Enabled, Property::Stop1Enabled,
                   Property::Wrap1Checked, Property::OEMAnsi1Checked, Property::LabelCaption})
        PropertyChanged(p);
}

TMainForm::~TMainForm()
{
    playback_.SetListener(nullptr);
    if (MainForm == this)
        MainForm = nullptr;
}

QAction* TMainForm::AddItem(QMenu* menu, const char* caption, void (TMainForm::*handler)())
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return action;
}

void TMainForm::CreateMenus()
{
    MainMenu = menuBar();
    auto engineItem = [this](QMenu* menu, const char* caption, void (Playback::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (playback_.*handler)(); }); });
        return action;
    };

    File1 = MainMenu->addMenu(QStringLiteral("&Файл"));
    Open1 = AddItem(File1, "&Открыть ...", &TMainForm::Open1Click);
    N1 = File1->addSeparator();
    Start1 = engineItem(File1, "&Старт   <Пробел>", &Playback::Start1Click);
    Stop1 = engineItem(File1, "С&тор    <Пробел>", &Playback::Stop1Click);
    MRU = File1->addSeparator();
    MRU->setEnabled(false);
    Exit1 = AddItem(File1, "&Выход", &TMainForm::Exit1Click);

    Config1 = MainMenu->addMenu(QStringLiteral("&Настройки"));
    Wrap1 = engineItem(Config1, "&По кругу", &Playback::Wrap1Click);
    Wrap1->setCheckable(true);
    OEMAnsi1 = engineItem(Config1, "&DOS->Win", &Playback::OEMAnsi1Click);
    OEMAnsi1->setCheckable(true);
    Speed1 = Config1->addMenu(QStringLiteral("&Скорость"));
    Incr = engineItem(Speed1, "&Увеличить   <+>", &Playback::IncrClick);
    Desc = engineItem(Speed1, "У&меньшить  <->", &Playback::DescClick);
    Font1 = AddItem(Config1, "&Шрифт ...", &TMainForm::Font1Click);
    Background1 = AddItem(Config1, "&Цвет фона ...", &TMainForm::Background1Click);

    N4 = MainMenu->addMenu(QStringLiteral("?"));
    About1 = AddItem(N4, "&О программе", &TMainForm::About1Click);
}

void TMainForm::CreateDialogs()
{
    OpenDialog = new QFileDialog(this);
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The chosen file need not exist: a typed name comes back as it is and
    // the open reports it.
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    // "*" rather than "*.*", which would hide files without an extension.
    OpenDialog->setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
    new DialogPlacer(OpenDialog, 1.0 / 3);

    FontDialog = new LabelFontDialog(this);
    FontDialog->setObjectName(QStringLiteral("FontDialog"));
    new DialogPlacer(FontDialog, 1.0 / 3);

    ColorDialog = new QColorDialog(this);
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    new DialogPlacer(ColorDialog, 1.0 / 3);
}

void TMainForm::SetLabelFont(const FontProps& font)
{
    labelFont_ = font;
    Label->setFont(ToQFont(font));
    ShowLabelColors();
}

void TMainForm::SetLabelColor(TColor color)
{
    labelColor_ = color;
    ShowLabelColors();
}

void TMainForm::ShowLabelColors()
{
    const QPalette& scheme = QApplication::palette();
    Label->SetTextColor(ResolveColor(labelFont_.Color, scheme));
    Label->SetBackground(ResolveColor(labelColor_, scheme));
}

QRect TMainForm::OuterRect() const
{
    return isVisible() ? frameGeometry() : geometry();
}

namespace {
QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}
} // namespace

void TMainForm::SetOuterRect(const QRect& rect)
{
    outerWanted_ = rect;
    frameUsed_ = FrameMargins(this);
    setGeometry(rect.marginsRemoved(frameUsed_));
}

bool TMainForm::event(QEvent* event)
{
    // Until the window is framed its frame is unknown and the rectangle was
    // applied to the window itself; once the frame shows up, apply it again
    // so that the outer size is what was asked for.
    const QEvent::Type type = event->type();
    if (!placementSettled_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
        isVisible() && !isMaximized() && !isMinimized() && FrameMargins(this) != frameUsed_) {
        placementSettled_ = true;
        SetOuterRect(outerWanted_);
    }
    return QMainWindow::event(event);
}

void TMainForm::OpenFile(const QString& name)
{
    playback_.OpenFile(QFile::encodeName(name).toStdString());
}

void TMainForm::Open1Click()
{
    const int result = OpenDialog->exec();
    // A name typed quickly can leave the completion list on screen after the
    // dialog has gone.
    for (QCompleter* completer : OpenDialog->findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (result != QDialog::Accepted)
        return;
    const QStringList files = OpenDialog->selectedFiles();
    if (files.isEmpty())
        return;
    // Opens pre-filled with this name next time.
    OpenDialog->selectFile(files.first());
    OpenFile(files.first());
}

void TMainForm::Font1Click()
{
    if (FontDialog->Execute())
        SetLabelFont(FontDialog->Font());
}

void TMainForm::Background1Click()
{
    // The dialog opens on the colour last chosen in it, not on what it was
    // left showing after a Cancel.
    ColorDialog->setCurrentColor(colorDialogColor_);
    if (ColorDialog->exec() != QDialog::Accepted)
        return;
    colorDialogColor_ = ColorDialog->selectedColor();
    SetLabelColor(ToTColor(colorDialogColor_));
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::About1Click()
{
    AboutForm = new TAboutForm(nullptr);
    const std::unique_ptr<TAboutForm> owner(AboutForm);
    AboutForm->exec();
    AboutForm = nullptr;
}

void TMainForm::ApplyTimer()
{
    if (!playback_.TimerTicks()) {
        Timer->stop();
        return;
    }
    // QTimer takes an int; longer intervals are cut to about 24.8 days.
    const auto interval = std::min<std::uint32_t>(playback_.State().Timer.Interval, INT_MAX);
    Timer->start(static_cast<int>(interval));
}

void TMainForm::PropertyChanged(Property property)
{
    const PlaybackState& s = playback_.State();
    switch (property) {
    case Property::TimerEnabled:
    case Property::TimerInterval:
        ApplyTimer();
        break;
    case Property::Start1Enabled:
        Start1->setEnabled(s.Start1.Enabled);
        break;
    case Property::Stop1Enabled:
        Stop1->setEnabled(s.Stop1.Enabled);
        break;
    case Property::Wrap1Checked:
        Wrap1->setChecked(s.Wrap1.Checked);
        break;
    case Property::OEMAnsi1Checked:
        OEMAnsi1->setChecked(s.OEMAnsi1.Checked);
        break;
    case Property::LabelCaption:
        Label->SetText(QString::fromUtf8(DisplayUtf8(s.Label.Caption)));
        break;
    case Property::Caption:
        setWindowTitle(DecodeName(s.Caption));
        break;
    case Property::Title:
        if (Application* app = Application::Instance())
            app->SetTitle(DecodeName(s.Title));
        break;
    }
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() < 128) {
        const char key = static_cast<char>(text[0].unicode());
        Guarded([this, key] { playback_.FormKeyPress(key); });
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFileOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QString file = LocalFileOf(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // The error box must not run inside the drag-and-drop loop of the source.
    QTimer::singleShot(0, this, [this, file] { Guarded([this, file] { OpenFile(file); }); });
}

void TMainForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        ShowLabelColors();
    QMainWindow::changeEvent(event);
}
