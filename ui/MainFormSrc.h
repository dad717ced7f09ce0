#pragma once

#include "Color.h"
#include "FontProps.h"
#include "Playback.h"

#include <QColor>
#include <QMainWindow>
#include <QRect>

class QAction;
class QColorDialog;
class QFileDialog;
class QMenu;
class QMenuBar;
class QTimer;

namespace kadrix {
class CaptionLabel;
class LabelFontDialog;
} // namespace kadrix

// The main window. It owns every other object of the program and routes each
// command, key and tick to playback, which holds the state the window shows.
class TMainForm : public QMainWindow, private kadrix::PlaybackListener {
public:
    // The window's place and outer size as designed for a 96 dpi screen.
    static constexpr QRect kDesignedRect{168, 108, 544, 140};

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    kadrix::Playback& Engine() { return playback_; }

    // The caption's font and background colour as chosen by the user.
    const kadrix::FontProps& LabelFont() const { return labelFont_; }
    void SetLabelFont(const kadrix::FontProps& font);
    kadrix::TColor LabelColor() const { return labelColor_; }
    void SetLabelColor(kadrix::TColor color);

    // The window's outer rectangle (frame included) in its normal state.
    QRect OuterRect() const;
    void SetOuterRect(const QRect& rect);

    // Commands.
    void Open1Click();
    void Font1Click();
    void Background1Click();
    void Exit1Click();
    void About1Click();
    void OpenFile(const QString& name);

    // Components, in creation order.
    kadrix::CaptionLabel* Label;
    QMenuBar* MainMenu;
    QMenu* File1;
    QAction* Open1;
    QAction* N1;
    QAction* Start1;
    QAction* Stop1;
    QAction* MRU;
    QAction* Exit1;
    QMenu* Config1;
    QAction* Wrap1;
    QAction* OEMAnsi1;
    QMenu* Speed1;
    QAction* Incr;
    QAction* Desc;
    QAction* Font1;
    QAction* Background1;
    QMenu* N4;
    QAction* About1;
    QFileDialog* OpenDialog;
    kadrix::LabelFontDialog* FontDialog;
    QTimer* Timer;
    QColorDialog* ColorDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateMenus();
    void CreateDialogs();
    QAction* AddItem(QMenu* menu, const char* caption, void (TMainForm::*handler)());
    void PropertyChanged(kadrix::Property property) override;
    void ApplyTimer();
    void ShowLabelColors();

    kadrix::Playback playback_;
    kadrix::FontProps labelFont_;
    kadrix::TColor labelColor_ = kadrix::clWindow;
    // The outer rectangle last asked for and the frame it was applied with:
    // the frame is known only once the window is on screen.
    QRect outerWanted_;
    QMargins frameUsed_;
    bool placementSettled_ = false;
    QColor colorDialogColor_{Qt::black};
};

// The main window, set as soon as its construction starts.
extern TMainForm* MainForm;
