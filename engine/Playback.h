#pragma once

#include "InFile.h"
#include "RecentFiles.h"
#include "StatusText.h"

#include <cstdint>
#include <limits>
#include <string>

namespace kadrix {

// The pace, in milliseconds a line stays up: it starts at kDefaultInterval,
// and "+" and "-" change it by a step, never below one step (at 0 the timer
// would never tick while Stop stays available) nor beyond 32 bits.
inline constexpr std::uint32_t kDefaultInterval = 1000;
inline constexpr std::uint32_t kIntervalStep = 10;
inline constexpr std::uint32_t kLongestInterval = std::numeric_limits<std::uint32_t>::max();

// Everything playback depends on, named after the window components that
// show it. The window reads this; only Playback writes it.
struct PlaybackState {
    struct {
        bool Enabled = false;
        std::uint32_t Interval = kDefaultInterval;
    } Timer;
    struct {
        bool Enabled = false;
    } Start1, Stop1;
    struct {
        bool Checked = true;
    } Wrap1;
    struct {
        bool Checked = false;
    } OEMAnsi1;
    struct {
        std::string Caption; // raw bytes of the line on show
        // The caption was converted from DOS, so it is Windows Cyrillic
        // whatever its bytes look like.
        bool CaptionIsAnsi = false;
    } Label;
    std::string Caption = "Kadrix: "; // the main window's
    std::string Title = "Kadrix: ";   // the application's
};

enum class Property {
    TimerEnabled,
    TimerInterval,
    Start1Enabled,
    Stop1Enabled,
    Wrap1Checked,
    OEMAnsi1Checked,
    LabelCaption,
    Caption,
    Title,
};

// The keys that move by hand through a paused file.
enum class StepKey {
    Next,     // the Right arrow
    Previous, // the Left arrow
    First,    // Home
};

// Told of every property write, in the order the writes happen.
class PlaybackListener {
public:
    virtual ~PlaybackListener() = default;
    virtual void PropertyChanged(Property property) = 0;
};

// Opens a file, draws one line from it per tick, loops or finishes at its
// end, changes the pace and reports a file that cannot be opened. It owns no
// clock: whoever owns the timer calls TimerTimer.
class Playback {
public:
    static constexpr std::size_t kLineBufferSize = 1024;

    explicit Playback(FileApi& fileApi = SystemFileApi());

    const PlaybackState& State() const { return state_; }
    const InFile& File() const { return inFile_; }
    // The number in its file of the line on show, counted from 1; the pieces
    // of a line too long for one tick share it.
    std::uint64_t LineNumber() const { return lineNumber_; }
    // The ticks that read a line, since playback was made.
    std::uint64_t Reads() const { return reads_; }
    // Whether the timer is to raise ticks at all: an interval of 0 never does.
    bool TimerTicks() const { return state_.Timer.Enabled && state_.Timer.Interval != 0; }

    void SetListener(PlaybackListener* listener) { listener_ = listener; }
    void SetRecentFiles(RecentFiles* recent) { recent_ = recent; }

    // Throws Error when the file cannot be opened.
    void OpenFile(const std::string& name);
    void Start1Click();
    void Stop1Click();
    void IncrClick();
    void DescClick();
    void Wrap1Click();
    void OEMAnsi1Click();
    void FormKeyPress(char key);
    void TimerTimer();
    void UpdateTitle(const std::string& name);
    // While paused: the line a tick would show next, the one before the line
    // on show, or the first; otherwise nothing. Back is found by reading
    // the file again from its start, so memory stays as it is.
    void FormKeyDown(StepKey key);

    // What the status line tells of playback; the display's part is the
    // window's to add.
    StatusFacts Status() const;

    // For restoring stored settings.
    void SetTimerInterval(std::uint32_t interval);
    void SetWrap1Checked(bool checked);

private:
    template <typename T>
    void Set(T& field, T value, Property property);
    void EnterNoFileState();
    bool Paused() const { return inFile_.IsOpen() && state_.Start1.Enabled; }
    void Rewind();
    // Reads the next line, or the next piece of a long one, as a tick does.
    std::string ReadFrame();
    void ShowFrame(std::string text);
    // Reads the file again from its start up to its frame-th line or piece.
    void ShowFrameAgain(std::uint64_t frame);

    PlaybackState state_;
    InFile inFile_;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t nextLine_ = 1;
    // The lines and pieces read since the open or the last rewind.
    std::uint64_t frame_ = 0;
    std::uint64_t reads_ = 0;
    // Playback ended at the end of the file, with no loop.
    bool finished_ = false;
    PlaybackListener* listener_ = nullptr;
    RecentFiles* recent_ = nullptr;
};

} // namespace kadrix
