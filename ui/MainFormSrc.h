#pragma once

#include "Color.h"
#include "FontProps.h"
#include "FormStorage.h"
#include "Playback.h"
#include "SettingsTable.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QRect>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QColorDialog;
class QFileDialog;
class QMenu;
class QMenuBar;

namespace kadrix {
class CaptionLabel;
class DesktopPlacement;
class LabelFontDialog;
class FrameLog;
class FrameTimer;
class MRUManager;
class StatusLine;
} // namespace kadrix

// The main window. It owns every other object of the program and routes each
// command, key and tick to playback, which holds the state the window shows.
class TMainForm : public QMainWindow, private kadrix::PlaybackListener, private kadrix::StoredValues {
public:
    // The window's place and outer size as designed for a 96 dpi screen.
    static constexpr QRect kDesignedRect{168, 108, 544, 140};

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    kadrix::Playback& PlaybackControl() { return playback_; }

    // The caption's font and background colour as chosen by the user.
    const kadrix::FontProps& LabelFont() const override { return labelFont_; }
    void SetLabelFont(const kadrix::FontProps& font) override;
    kadrix::TColor LabelColor() const override { return labelColor_; }
    void SetLabelColor(kadrix::TColor color) override;

    // The window's outer rectangle (frame included) in its normal state.
    QRect OuterRect() const;
    void SetOuterRect(const QRect& rect);

    // Commands.
    void Open1Click();
    void Font1Click();
    void Background1Click();
    void Exit1Click();
    void About1Click();
    void StatusBar1Click();
    void FullScreen1Click();
    // The caption alone on the window's screen, or the window as it was.
    void SetFullScreen(bool on);
    bool StatusBarVisible() const override;
    void SetStatusBarVisible(bool visible) override;
    // name: a file name as FileNames.h has it (bytes that are no text kept).
    void OpenFile(const QString& name);
    // Saves the settings as the close does, also when the desktop's session
    // manager asks before it ends the session. A failure shows in the error
    // box when mayShowBox() says that someone is there to close it, else on
    // standard error. False when the settings could not be saved.
    bool SaveSettings(const std::function<bool()>& mayShowBox = [] { return true; });
    // Ends the run as the end of the desktop session does: saves as the close
    // does and closes the window. Nobody may be there to close an error box,
    // and the session would wait for it, so a failure to save goes to
    // standard error. False when the settings could not be saved.
    bool EndSession();
    // Writes a row for every line shown to the file at path from now on;
    // throws Error when the file cannot be written.
    void LogFrames(const QString& path);
    void MRUManagerClick(const kadrix::MRUManager* Sender, const QString& RecentName, const QString& Caption,
                         int UserData);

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
    QAction* StatusBar1;
    QAction* FullScreen1;
    QMenu* N4;
    QAction* About1;
    // The dialogs are null until first run (see OpenDialogOnce()).
    QFileDialog* OpenDialog = nullptr;
    kadrix::LabelFontDialog* FontDialog = nullptr;
    std::unique_ptr<kadrix::FormStorage> FormStorage;
    kadrix::FrameTimer* Timer;
    std::unique_ptr<kadrix::MRUManager> MRUManager;
    QColorDialog* ColorDialog = nullptr;
    // The entries of the recent list at the end of File1.
    QList<QAction*> RecentItems;
    // Hidden unless StatusBar1 is checked, and in full screen.
    kadrix::StatusLine* StatusBar;
    // How wide, in pixels, a recent file's name may show in the File menu.
    int RecentNameRoom() const { return recentNameRoom_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateMenus();
    QFileDialog* OpenDialogOnce();
    kadrix::LabelFontDialog* FontDialogOnce();
    QColorDialog* ColorDialogOnce();
    QAction* AddItem(QMenu* menu, const char* caption, void (TMainForm::*handler)());
    void PropertyChanged(kadrix::Property property) override;
    std::uint32_t TimerInterval() const override;
    void SetTimerInterval(std::uint32_t interval) override;
    bool Wrap1Checked() const override;
    void SetWrap1Checked(bool checked) override;
    void TimerTimer();
    void ApplyTimer();
    void ShowLabelColors();
    void ShowStatus();
    void RebuildRecentMenu();
    void ReportUnsaved(const std::exception_ptr& error, bool inBox) const;

    kadrix::Playback playback_;
    std::unique_ptr<kadrix::FrameLog> frameLog_;
    kadrix::FontProps labelFont_;
    kadrix::TColor labelColor_ = kadrix::kFirstLabelColor;
    kadrix::DesktopPlacement* placement_;
    int recentNameRoom_ = 0;
    bool shownBefore_ = false;
    bool sessionEnding_ = false;
    QColor colorDialogColor_{Qt::black};
};

// The main window, set as soon as its construction starts.
extern TMainForm* MainForm;
