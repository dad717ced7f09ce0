#include "MainFormSrc.h"

#include "AboutFormSrc.h"
#include "CaptionLabel.h"
#include "Charset.h"
#include "Colors.h"
#include "Compositor.h"
#include "DesktopPlacement.h"
#include "DialogPlacer.h"
#include "ErrorReport.h"
#include "FileNames.h"
#include "FrameLog.h"
#include "FrameTimer.h"
#include "LabelFontDialog.h"
#include "MRUManager.h"
#include "NameSources.h"
#include "ProgramIcon.h"
#include "SettingsStore.h"
#include "StatusLine.h"
#include "StatusText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace kadrix;

TMainForm* MainForm = nullptr;

namespace {

// How long a window manager and its compositor may take to make a window
// full screen or normal again.
constexpr int kSettleMs = 500;

// A name from the engine, bytes as the file system has them, as it is shown.
QString ShownBytes(const std::string& bytes)
{
    return ShownName(NameFromBytes(QByteArray::fromStdString(bytes)));
}

QString LocalFileOf(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return NameFromBytes(LocalFileBytes(url));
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
    labelFont_.PixelsPerInch = std::max(1, StoredPixelsPerInch());
    labelFont_.SetSize(kFirstLabelFontSize);
    SetLabelFont(labelFont_);

    CreateMenus();

    MRUManager = std::make_unique<kadrix::MRUManager>();
    MRUManager->OnChange = [this] { RebuildRecentMenu(); };
    MRUManager->OnClick = [this](const kadrix::MRUManager* sender, const QString& name, const QString& caption,
                                 int userData) { MRUManagerClick(sender, name, caption, userData); };
    playback_.SetRecentFiles(MRUManager.get());
    placement_ = new DesktopPlacement(this, kDesignedRect);
    FormStorage = std::make_unique<kadrix::FormStorage>(*placement_, QStringLiteral("TMainForm"), MRUManager.get(),
                                                        MainFormProps(*this));

    Timer = new FrameTimer(this);
    connect(Timer, &FrameTimer::timeout, this, &TMainForm::TimerTimer);
    StatusBar = new StatusLine(this);
    setStatusBar(StatusBar);
    SetStatusBarVisible(kFirstStatusBarVisible);
    connect(Timer, &FrameTimer::clockChanged, this, [this] { Label->PresentThrough(Timer->Pictures()); });

    DefCompanyName = QStringLiteral("Orvanta");
    playback_.SetListener(this);
    playback_.UpdateTitle("");
    // Everything the engine starts with, shown once.
    for (auto p : {Property::TimerEnabled, Property::Start1Enabled, Property::Stop1Enabled,
                   Property::Wrap1Checked, Property::OEMAnsi1Checked, Property::LabelCaption})
        PropertyChanged(p);
}

TMainForm::~TMainForm()
{
    try {
        FormStorage->SaveOnDestroy();
    } catch (...) {
        ReportUnsaved(std::current_exception(), !sessionEnding_);
    }
    playback_.SetListener(nullptr);
    playback_.SetRecentFiles(nullptr);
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
    MainMenu->installEventFilter(this);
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
    StatusBar1 = AddItem(Config1, "Ст&рока состояния", &TMainForm::StatusBar1Click);
    StatusBar1->setCheckable(true);
    FullScreen1 = AddItem(Config1, "&Во весь экран   <F11>", &TMainForm::FullScreen1Click);
    FullScreen1->setCheckable(true);

    N4 = MainMenu->addMenu(QStringLiteral("?"));
    About1 = AddItem(N4, "&О программе", &TMainForm::About1Click);
}

// The dialogs are built when first run, not with the window: the file dialog
// reads its folder and the MIME database and starts a thread, the font dialog
// lists every font family, and together they would double the time to the
// first painted window. Once built, each is kept for the rest of the run with
// its last choice.
QFileDialog* TMainForm::OpenDialogOnce()
{
    if (OpenDialog)
        return OpenDialog;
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
    return OpenDialog;
}

LabelFontDialog* TMainForm::FontDialogOnce()
{
    if (FontDialog)
        return FontDialog;
    FontDialog = new LabelFontDialog(this);
    FontDialog->setObjectName(QStringLiteral("FontDialog"));
    new DialogPlacer(FontDialog, 1.0 / 3);
    return FontDialog;
}

QColorDialog* TMainForm::ColorDialogOnce()
{
    if (ColorDialog)
        return ColorDialog;
    ColorDialog = new QColorDialog(this);
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    new DialogPlacer(ColorDialog, 1.0 / 3);
    return ColorDialog;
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
    return placement_->OuterRect();
}

void TMainForm::SetOuterRect(const QRect& rect)
{
    placement_->SetOuterRect(rect);
}

void TMainForm::OpenFile(const QString& name)
{
    playback_.OpenFile(BytesOfName(name).toStdString());
}

void TMainForm::Open1Click()
{
    const int result = OpenDialogOnce()->exec();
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
    if (FontDialogOnce()->Execute())
        SetLabelFont(FontDialog->Font());
}

void TMainForm::Background1Click()
{
    // The dialog opens on the colour last chosen in it, not on what it was
    // left showing after a Cancel.
    ColorDialogOnce()->setCurrentColor(colorDialogColor_);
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

void TMainForm::TimerTimer()
{
    if (frameLog_)
        frameLog_->BeforeLine();
    const std::uint64_t reads = playback_.Reads();
    Label->HoldUpdates();
    Guarded([this] { playback_.TimerTimer(); });
    const bool read = playback_.Reads() != reads;
    // The line goes up on the display's next refresh only if its picture is
    // complete by then: drawn now, not whenever the event loop gets to it,
    // or handed to the window system for its refresh. A logged line is a
    // picture of its own even where it repeats the last.
    Label->ShowNow(frameLog_ && read, Timer->Line().up);
    if (frameLog_)
        frameLog_->AfterLine(playback_.LineNumber(), read);
}

void TMainForm::LogFrames(const QString& path)
{
    frameLog_ = std::make_unique<FrameLog>(path, Timer);
    frameLog_->SetComposition([this] {
        const QString how = CompositionOf(this);
        return isFullScreen() ? QStringLiteral("full screen") + (how.isEmpty() ? QString() : ", " + how) : how;
    });
}

void TMainForm::ApplyTimer()
{
    if (!playback_.TimerTicks()) {
        Timer->stop();
        return;
    }
    Timer->start(playback_.State().Timer.Interval);
}

void TMainForm::PropertyChanged(Property property)
{
    const PlaybackState& s = playback_.State();
    switch (property) {
    case Property::TimerEnabled:
    case Property::TimerInterval:
        ApplyTimer();
        ShowStatus();
        break;
    case Property::Start1Enabled:
        Start1->setEnabled(s.Start1.Enabled);
        ShowStatus();
        break;
    case Property::Stop1Enabled:
        Stop1->setEnabled(s.Stop1.Enabled);
        ShowStatus();
        break;
    case Property::Wrap1Checked:
        Wrap1->setChecked(s.Wrap1.Checked);
        break;
    case Property::OEMAnsi1Checked:
        OEMAnsi1->setChecked(s.OEMAnsi1.Checked);
        break;
    case Property::LabelCaption:
        Label->SetText(QString::fromUtf8(s.Label.CaptionIsAnsi ? AnsiToUtf8(s.Label.Caption)
                                                                : DisplayUtf8(s.Label.Caption)));
        ShowStatus();
        break;
    case Property::Caption:
        setWindowTitle(LiteralTitle(ShownBytes(s.Caption)));
        break;
    case Property::Title:
        SetApplicationTitle(ShownBytes(s.Title));
        break;
    }
}

namespace {
// The one ASCII character a key press types, or 0.
char TypedCharacter(const QKeyEvent* event)
{
    const QString text = event->text();
    return text.size() == 1 && text[0].unicode() < 128 ? static_cast<char>(text[0].unicode()) : '\0';
}
} // namespace

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    std::optional<StepKey> step;
    switch (plain ? event->key() : 0) {
    case Qt::Key_F11:
        Guarded([this] { FullScreen1Click(); });
        return;
    case Qt::Key_Escape:
        if (isFullScreen()) {
            Guarded([this] { SetFullScreen(false); });
            return;
        }
        break;
    case Qt::Key_Right:
        step = StepKey::Next;
        break;
    case Qt::Key_Left:
        step = StepKey::Previous;
        break;
    case Qt::Key_Home:
        step = StepKey::First;
        break;
    default:
        break;
    }
    if (step) {
        Guarded([this, key = *step] { playback_.FormKeyDown(key); });
        return;
    }
    if (const char key = TypedCharacter(event))
        Guarded([this, key] { playback_.FormKeyPress(key); });
    QMainWindow::keyPressEvent(event);
}

bool TMainForm::event(QEvent* event)
{
    // The status line is playback's alone: the menus' empty status tips
    // would only repaint it.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TMainForm::StatusBar1Click()
{
    // The item has checked itself already.
    SetStatusBarVisible(StatusBar1->isChecked());
}

bool TMainForm::StatusBarVisible() const
{
    return StatusBar1->isChecked();
}

void TMainForm::SetStatusBarVisible(bool visible)
{
    StatusBar1->setChecked(visible);
    StatusBar->setVisible(visible && !isFullScreen());
    ShowStatus();
}

void TMainForm::ShowStatus()
{
    if (!StatusBar->isVisibleTo(this))
        return;
    StatusFacts facts = playback_.Status();
    const FrameSchedule& schedule = Timer->Schedule();
    if (schedule.FollowsRefreshes())
        facts.refreshPeriod = schedule.Period();
    StatusBar->SetText(QString::fromUtf8(StatusText(facts)));
}

void TMainForm::FullScreen1Click()
{
    SetFullScreen(!isFullScreen());
}

void TMainForm::SetFullScreen(bool on)
{
    FullScreen1->setChecked(on);
    if (on == isFullScreen())
        return;
    if (on) {
        MainMenu->hide();
        StatusBar->hide();
        setCursor(Qt::BlankCursor);
        // Asked before the window manager makes it full screen, when a
        // compositor decides.
        BypassCompositor(this, true);
        setWindowState(windowState() | Qt::WindowFullScreen);
    } else {
        // Back to the state before: normal or maximised.
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        BypassCompositor(this, false);
        unsetCursor();
        MainMenu->show();
        SetStatusBarVisible(StatusBarVisible());
    }
    if (frameLog_)
        QTimer::singleShot(kSettleMs, this, [this] {
            if (frameLog_)
                frameLog_->WindowChanged();
        });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A menu closed with Escape leaves the menu bar with the keyboard, and
    // there space would open the menu again instead of pausing. The keys of
    // playback reach it first.
    if (watched == MainMenu && event->type() == QEvent::KeyPress) {
        const char key = TypedCharacter(static_cast<QKeyEvent*>(event));
        if (key == ' ' || key == '+' || key == '-') {
            Guarded([this, key] { playback_.FormKeyPress(key); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    if (!shownBefore_ && !event->spontaneous()) {
        shownBefore_ = true;
        try {
            FormStorage->Restore();
        } catch (...) {
            // Reported once the window is up; the window shows either way.
            QTimer::singleShot(0, this, [error = std::current_exception()] { ShowException(error); });
        }
    }
    QMainWindow::showEvent(event);
    placement_->Shown();
    Timer->WindowShown();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The end of a session has saved already. The window closes even when
    // the settings cannot be saved.
    if (!sessionEnding_)
        SaveSettings();
    event->accept();
}

bool TMainForm::SaveSettings(const std::function<bool()>& mayShowBox)
{
    try {
        FormStorage->SaveOnClose();
        return true;
    } catch (...) {
        ReportUnsaved(std::current_exception(), mayShowBox());
        return false;
    }
}

bool TMainForm::EndSession()
{
    sessionEnding_ = true;
    // Saved here, not by the close: a close of the user's may be under way
    // already, waiting on its error box, and then this one does nothing.
    const bool saved = SaveSettings([] { return false; });
    close();
    return saved;
}

void TMainForm::ReportUnsaved(const std::exception_ptr& error, bool inBox) const
{
    if (inBox) {
        ShowException(error);
        return;
    }
    // Where a desktop session keeps the messages of its programs (its
    // journal, ~/.xsession-errors).
    try {
        std::string message = "Unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = e.what();
        }
        qWarning("%s: the settings were not saved in %s: %s", qPrintable(ApplicationName()),
                 qPrintable(SettingsStore().FileName()), qPrintable(ErrorText(message)));
    } catch (...) {
    }
}

void TMainForm::MRUManagerClick(const kadrix::MRUManager*, const QString& RecentName, const QString&, int)
{
    OpenFile(RecentName);
}

void TMainForm::RebuildRecentMenu()
{
    // The chosen entry's own action may be the one that is running now.
    for (QAction* item : std::as_const(RecentItems)) {
        File1->removeAction(item);
        item->deleteLater();
    }
    RecentItems.clear();
    const auto& items = MRUManager->Items();
    if (items.isEmpty())
        return;
    RecentItems << File1->addSeparator();
    const QFontMetrics metrics(File1->font());
    const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = File1->addAction(kadrix::MRUManager::Caption(i, items[i].name));
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] {
            Guarded([this, item] { MRUManager->Click(item->data().toInt(), item->text()); });
        });
        RecentItems << item;
    }
    // A long path would widen the menu beyond the screen and lose the file's
    // name off its edge: the menu takes no more than half the screen. The
    // names stand beside the numbers, the menu's own items and its margins,
    // which the style measures: what the names may take is what is left.
    // The menu grows with its widest name, which gives way by whole folders
    // and may take less than its room.
    const int half = screen()->availableGeometry().width() / 2;
    int most = half;
    for (int pass = 0; pass < 4; ++pass) {
        int widest = 0;
        for (int i = 0; i < items.size(); ++i) {
            QString caption = kadrix::MRUManager::Caption(i, items[i].name, width, most);
            RecentItems[i + 1]->setText(caption);
            const QString shown = caption.mid(caption.indexOf(u'\t') + 1).replace(QStringLiteral("&&"), QStringLiteral("&"));
            widest = std::max(widest, width(shown));
        }
        const int over = File1->sizeHint().width() - half;
        if (over <= 0 || most == 0)
            break;
        most = std::clamp(widest - over, 0, most - 1);
    }
    recentNameRoom_ = most;
    File1->setEnabled(true);
}

std::uint32_t TMainForm::TimerInterval() const
{
    return playback_.State().Timer.Interval;
}

void TMainForm::SetTimerInterval(std::uint32_t interval)
{
    playback_.SetTimerInterval(interval);
}

bool TMainForm::Wrap1Checked() const
{
    return playback_.State().Wrap1.Checked;
}

void TMainForm::SetWrap1Checked(bool checked)
{
    playback_.SetWrap1Checked(checked);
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
