#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kadrix {

// Where playback stands, as the status line tells it.
enum class PlaybackPhase { NoFile, Playing, Paused, Finished };

// What the status line shows.
struct StatusFacts {
    std::uint32_t interval = 0; // the pace as set, in milliseconds
    // The display's refresh period in nanoseconds where its refreshes lead
    // the lines, else 0.
    std::int64_t refreshPeriod = 0;
    std::uint64_t line = 0; // the number in its file of the line on show, 0 for none
    PlaybackPhase phase = PlaybackPhase::NoFile;
    bool atEnd = false; // the last read met the end of the file
    std::optional<int> percent; // of the file's bytes read so far
};

// The status line's text, in UTF-8: the pace, what the display makes of it,
// the line, the state and the share read, such as
// "40 мс · ≈ 2-3 кадра, 40 мс в среднем · строка 12 · пауза · 37 %".
std::string StatusText(const StatusFacts& facts);

} // namespace kadrix
