#include "StatusText.h"

#include <cmath>

namespace kadrix {
namespace {

// A pace within this share of a refresh of a whole number of them shows
// for exactly that many.
constexpr double kWholeRefreshes = 0.02;

const char* FramesWord(std::uint64_t n)
{
    if (n % 10 == 1 && n % 100 != 11)
        return "кадр";
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14))
        return "кадра";
    return "кадров";
}

// Milliseconds with one decimal and a decimal comma: "16,7".
std::string Tenths(double ms)
{
    const auto tenths = static_cast<std::uint64_t>(std::llround(ms * 10));
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

// How long each line stands on a display whose refreshes lead: at least one
// refresh, else the refreshes at or after each line's time.
std::string OnTheDisplay(std::uint32_t interval, std::int64_t period)
{
    const double ratio = double(interval) * 1e6 / double(period);
    const double whole = std::round(ratio);
    if (ratio < 1 - kWholeRefreshes)
        return Tenths(double(period) / 1e6) + " мс: один кадр";
    if (std::abs(ratio - whole) <= kWholeRefreshes) {
        const auto n = static_cast<std::uint64_t>(whole);
        return std::to_string(n) + " " + FramesWord(n);
    }
    const auto fewer = static_cast<std::uint64_t>(std::floor(ratio));
    return "≈ " + std::to_string(fewer) + "-" + std::to_string(fewer + 1) + " " + FramesWord(fewer + 1) + ", " +
           std::to_string(interval) + " мс в среднем";
}

const char* PhaseWords(PlaybackPhase phase)
{
    switch (phase) {
    case PlaybackPhase::Playing:
        return "показ";
    case PlaybackPhase::Paused:
        return "пауза";
    case PlaybackPhase::Finished:
        return "конец файла";
    case PlaybackPhase::NoFile:
        break;
    }
    return "нет файла";
}

} // namespace

std::string StatusText(const StatusFacts& facts)
{
    const char* const separator = " · ";
    std::string text = std::to_string(facts.interval) + " мс";
    if (facts.refreshPeriod > 0 && facts.interval > 0)
        text += separator + OnTheDisplay(facts.interval, facts.refreshPeriod);
    if (facts.line > 0)
        text += separator + ("строка " + std::to_string(facts.line));
    text += separator;
    text += PhaseWords(facts.phase);
    if (facts.atEnd && (facts.phase == PlaybackPhase::Playing || facts.phase == PlaybackPhase::Paused))
        text += ", конец файла";
    if (facts.percent)
        text += separator + std::to_string(*facts.percent) + " %";
    return text;
}

} // namespace kadrix
