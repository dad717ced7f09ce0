#pragma once

#include "GoToWeb.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The About box, built afresh for each showing: what the program is for, the
// contact address, and a button that writes to it through the web browser.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // The address of the About text and of the mail button, set when the
    // program is built.
    static QString ContactEMail();

    void Button2Click();

    // Components, in creation order.
    QLabel* Image1;
    QLabel* Label1;
    QPushButton* Button1;
    TGoToWeb GoToWeb;
    QPushButton* Button2;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The About box while the About command shows it.
extern TAboutForm* AboutForm;
