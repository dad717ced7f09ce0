#include "Playback.h"

#include "Charset.h"
#include "Error.h"

#include <cstring>

namespace kadrix {

Playback::Playback(FileApi& fileApi) : inFile_(fileApi) {}

template <typename T>
void Playback::Set(T& field, T value, Property property)
{
    field = std::move(value);
    if (listener_)
        listener_->PropertyChanged(property);
}

void Playback::OpenFile(const std::string& name)
{
    if (inFile_.IsOpen())
        inFile_.Close();
    inFile_.Open(name);
    if (inFile_.AnyFlag()) {
        inFile_.ClearState();
        finished_ = false;
        EnterNoFileState();
        throw Error("Проблема с файлом: " + name);
    }
    nextLine_ = 1;
    lineNumber_ = 0;
    frame_ = 0;
    finished_ = false;
    UpdateTitle(name);
    if (recent_)
        recent_->Add(name, 0);
    Start1Click();
}

void Playback::Start1Click()
{
    Set(state_.Timer.Enabled, true, Property::TimerEnabled);
    Set(state_.Start1.Enabled, false, Property::Start1Enabled);
    Set(state_.Stop1.Enabled, true, Property::Stop1Enabled);
}

void Playback::Stop1Click()
{
    Set(state_.Timer.Enabled, false, Property::TimerEnabled);
    Set(state_.Start1.Enabled, true, Property::Start1Enabled);
    Set(state_.Stop1.Enabled, false, Property::Stop1Enabled);
}

void Playback::EnterNoFileState()
{
    Stop1Click();
    Set(state_.Start1.Enabled, false, Property::Start1Enabled);
    Set(state_.Stop1.Enabled, false, Property::Stop1Enabled);
}

void Playback::IncrClick()
{
    if (state_.Timer.Interval >= 2 * kIntervalStep)
        Set(state_.Timer.Interval, state_.Timer.Interval - kIntervalStep, Property::TimerInterval);
}

void Playback::DescClick()
{
    if (state_.Timer.Interval == kLongestInterval)
        return;
    const std::uint32_t next = state_.Timer.Interval > kLongestInterval - kIntervalStep
                                   ? kLongestInterval
                                   : state_.Timer.Interval + kIntervalStep;
    Set(state_.Timer.Interval, next, Property::TimerInterval);
}

void Playback::Wrap1Click()
{
    Set(state_.Wrap1.Checked, !state_.Wrap1.Checked, Property::Wrap1Checked);
}

void Playback::OEMAnsi1Click()
{
    Set(state_.OEMAnsi1.Checked, !state_.OEMAnsi1.Checked, Property::OEMAnsi1Checked);
}

void Playback::FormKeyPress(char key)
{
    switch (key) {
    case '+':
        IncrClick();
        break;
    case '-':
        DescClick();
        break;
    case ' ':
        if (state_.Start1.Enabled)
            Start1Click();
        else if (state_.Stop1.Enabled)
            Stop1Click();
        break;
    default:
        break;
    }
}

void Playback::TimerTimer()
{
    if (!inFile_.IsOpen())
        return;
    if (inFile_.EndFlag()) {
        if (state_.Wrap1.Checked) {
            Rewind();
        } else {
            inFile_.Close();
            inFile_.ClearState();
            finished_ = true;
            EnterNoFileState();
            return;
        }
    }
    ++reads_;
    ShowFrame(ReadFrame());
}

void Playback::Rewind()
{
    inFile_.Rewind();
    nextLine_ = 1;
    frame_ = 0;
}

std::string Playback::ReadFrame()
{
    char LineBuffer[kLineBufferSize];
    inFile_.ReadLine(LineBuffer, kLineBufferSize - 1, '\n');
    ++frame_;
    lineNumber_ = nextLine_;
    if (inFile_.LineEnded())
        ++nextLine_;
    return std::string(LineBuffer, std::strlen(LineBuffer));
}

void Playback::ShowFrame(std::string text)
{
    if (state_.OEMAnsi1.Checked)
        text = OemToAnsi(text);
    state_.Label.CaptionIsAnsi = state_.OEMAnsi1.Checked;
    Set(state_.Label.Caption, std::move(text), Property::LabelCaption);
}

void Playback::ShowFrameAgain(std::uint64_t frame)
{
    Rewind();
    std::string text;
    while (frame_ < frame) {
        text = ReadFrame();
        // A file that has become shorter ends sooner.
        if (inFile_.EndFlag())
            break;
    }
    ShowFrame(std::move(text));
}

void Playback::FormKeyDown(StepKey key)
{
    if (!Paused())
        return;
    switch (key) {
    case StepKey::Next:
        if (inFile_.EndFlag()) {
            // Without loop mode the last line stays: the end is where a
            // tick would close the file.
            if (!state_.Wrap1.Checked)
                return;
            Rewind();
        }
        ShowFrame(ReadFrame());
        break;
    case StepKey::Previous:
        if (frame_ > 1)
            ShowFrameAgain(frame_ - 1);
        break;
    case StepKey::First:
        ShowFrameAgain(1);
        break;
    }
}

StatusFacts Playback::Status() const
{
    StatusFacts facts;
    facts.interval = state_.Timer.Interval;
    const bool open = inFile_.IsOpen();
    facts.phase = !open           ? (finished_ ? PlaybackPhase::Finished : PlaybackPhase::NoFile)
                  : state_.Timer.Enabled ? PlaybackPhase::Playing
                  : state_.Start1.Enabled ? PlaybackPhase::Paused
                                          : PlaybackPhase::NoFile;
    if (open || finished_)
        facts.line = lineNumber_;
    facts.atEnd = open && inFile_.EndFlag();
    if (finished_ && !open) {
        facts.percent = 100;
    } else if (open) {
        const std::int64_t size = inFile_.Size();
        const std::int64_t read = inFile_.Consumed();
        if (facts.atEnd || (size >= 0 && read >= size))
            facts.percent = 100;
        else if (size > 0)
            facts.percent = static_cast<int>(read * 100 / size);
    }
    return facts;
}

void Playback::UpdateTitle(const std::string& name)
{
    Set(state_.Caption, "Kadrix: " + name, Property::Caption);
    Set(state_.Title, state_.Caption, Property::Title);
}

void Playback::SetTimerInterval(std::uint32_t interval)
{
    Set(state_.Timer.Interval, interval, Property::TimerInterval);
}

void Playback::SetWrap1Checked(bool checked)
{
    Set(state_.Wrap1.Checked, checked, Property::Wrap1Checked);
}

} // namespace kadrix
