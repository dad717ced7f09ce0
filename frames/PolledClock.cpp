#include "PolledClock.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace kadrix::polled {
namespace {

// Periods the readings must span before a counter that has not moved is
// taken to stand still.
constexpr std::int64_t kStillPeriods = 3;

// How far the period the times give may stray from the period told.
constexpr double kPeriodSlack = 0.2;

// A refresh's time this far from the moment it is read is not of the steady
// clock (or the window system did not count for that long).
constexpr Nanoseconds kSameClock = 1'000'000'000;

// After a refresh's time, before its count is read: the window system
// counts it a moment after the display's vertical blank.
constexpr Nanoseconds kPastRefresh = 1'000'000;

// How often a refresh long overdue is looked for: at first ten times a
// second, then less often the longer it stays away (the display asleep, a
// paused file's last question), at the least once a second.
constexpr Nanoseconds kOverdueLook = 100'000'000;
constexpr Nanoseconds kOverdueLookLongest = 1'000'000'000;

std::string Milliseconds(Nanoseconds ns)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, double(ns) / 1e6, std::chars_format::fixed, 1).ptr;
    return std::string(text, end) + " ms";
}

} // namespace

Judgement Judge(std::span<const Reading> readings)
{
    if (readings.empty())
        return {};
    for (const Reading& reading : readings)
        if (!reading.answered)
            return {Verdict::Stub, "its calls fail"};
    const Reading& first = readings.front();
    const Reading& last = readings.back();
    if (last.period < FrameSchedule::kFastestRefresh || last.period > FrameSchedule::kSlowestRefresh)
        return {Verdict::Stub, "it tells of a refresh period of " + Milliseconds(last.period) + ", which no display has"};
    if (last.refresh < first.refresh)
        return {Verdict::Stub, "its refresh counter goes back"};
    if (last.refresh == first.refresh) {
        if (last.at - first.at >= kStillPeriods * last.period)
            return {Verdict::Stub, "its refresh counter stands still"};
        return {};
    }
    const double between = double(last.time - first.time) / double(last.refresh - first.refresh);
    if (std::abs(between - double(last.period)) > kPeriodSlack * double(last.period))
        return {Verdict::Stub, "its refresh times do not follow its counter"};
    if (std::abs(last.at - last.time) > kSameClock)
        return {Verdict::Stub, "its refresh times are not of the steady clock"};
    return {Verdict::Display, {}};
}

Step Plan(const Reading& latest, std::uint64_t target, Nanoseconds now, bool pictureWaits)
{
    if (latest.refresh >= target)
        return {Step::Tell, now};
    const Nanoseconds period = latest.period;
    const Nanoseconds due = latest.time + Nanoseconds(target - latest.refresh) * period;
    if (now >= due + 2 * period)
        return {Step::Sleep, now + std::clamp((now - due) / 4, kOverdueLook, kOverdueLookLongest)};
    if (now < due - period)
        return {Step::Sleep, due - period + kPastRefresh};
    // The window system's wait returns with the next picture: target's, while
    // more than half a refresh is left before it.
    if (pictureWaits && now < due - period / 2)
        return {Step::WaitForPicture, now};
    if (now < due)
        return {Step::Sleep, due + kPastRefresh};
    return {Step::Sleep, now + std::max<Nanoseconds>(period / 4, kPastRefresh)};
}

bool WaitReturnedAtOnce(Nanoseconds waited, const Reading& before, const Reading& after)
{
    const Nanoseconds soon = std::max<Nanoseconds>(before.period / 4, kPastRefresh);
    return waited < soon && after.refresh == before.refresh;
}

Nanoseconds TicksToNanoseconds(std::int64_t ticks, std::int64_t frequency)
{
    constexpr std::int64_t kSecond = 1'000'000'000;
    return ticks / frequency * kSecond + ticks % frequency * kSecond / frequency;
}

Nanoseconds MeasureOffset(const std::function<Nanoseconds()>& steadyNow,
                          const std::function<Nanoseconds()>& otherNow)
{
    constexpr int kTries = 5;
    Nanoseconds offset = 0;
    Nanoseconds closest = std::numeric_limits<Nanoseconds>::max();
    for (int i = 0; i < kTries; ++i) {
        const Nanoseconds before = steadyNow();
        const Nanoseconds other = otherNow();
        const Nanoseconds after = steadyNow();
        if (after - before < closest) {
            closest = after - before;
            offset = before + (after - before) / 2 - other;
        }
    }
    return offset;
}

} // namespace kadrix::polled
