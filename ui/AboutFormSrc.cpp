#include "AboutFormSrc.h"

#include "DialogPlacer.h"
#include "ErrorReport.h"
#include "ProgramIcon.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

TAboutForm* AboutForm = nullptr;

namespace {

QPushButton* AddButton(QWidget* form, const char* name, const char* caption, const QRect& place)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), form);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Enter presses the button that has the focus, while neither is the
    // default: Enter on "Письмо !" must send, not close.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

} // namespace

QString TAboutForm::ContactEMail()
{
    return QStringLiteral(KADRIX_CONTACT_EMAIL);
}

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(499, 194);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The face is missing on most systems and the nearest one stands in; the
    // pixel size keeps the text as tall as the layout expects.
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    new kadrix::DialogPlacer(this, 0.5);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 32, 32);
    Image1->setScaledContents(true);
    Image1->setPixmap(kadrix::ProgramIcon());

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(56, 16, 425, 121);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(QStringList{
        QStringLiteral("Это очень простая программа для иммитации 25го кадра"),
        QStringLiteral("Все ваши замечания и предложения направляйте по адресу"),
        ContactEMail(),
        QString(),
        QString(),
        QStringLiteral("P.S.      Наверное не рекомендуется людям с серьезным расстройством психики"),
        QStringLiteral("P.P.S.   При написании программы не пострадало ни одно животное"),
    }.join(QLatin1Char('\n')));

    Button1 = AddButton(this, "Button1", "OK", {168, 144, 75, 25});
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    GoToWeb.EMail = ContactEMail();
    GoToWeb.EMailSubject = QStringLiteral("Kadrix");
    GoToWeb.BrowserState = gwMaximized;

    Button2 = AddButton(this, "Button2", "Письмо !", {264, 144, 75, 25});
    connect(Button2, &QPushButton::clicked, this, [this] { kadrix::Guarded([this] { Button2Click(); }); });

    setTabOrder(Button1, Button2);
    Button1->setFocus();
}

void TAboutForm::Button2Click()
{
    GoToWeb.SendEMail();
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button: Esc leaves the box open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
