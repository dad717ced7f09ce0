#pragma once

#include <QDialog>

// The About box, built afresh for each showing.
class TAboutForm : public QDialog {
public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

// The About box while the About command shows it.
extern TAboutForm* AboutForm;
