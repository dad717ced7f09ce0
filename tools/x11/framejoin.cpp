// Joins a program's frame log (Kadrix's --frame-log, or x11reference's
// --log) with what x11frames counted of the same lines from outside, line by
// line, and says where they disagree: on the refresh a line went up on, on
// how many refreshes it stood, or on whether it missed its refresh, went up
// before it or was never shown.
//
// usage: framejoin FRAME-LOG COUNT
//
// The lines are joined in order, from the first line the outside count saw
// that the log has on the same refresh; a line the log says the window
// system discarded is one the outside count cannot see, and is passed over,
// as are the lines played while the window was hidden.
// The first and the last line seen are judged by their refresh alone: the
// count began and ended in their midst. Prints up to 20 disagreements, then
//   join lines=N agree=N disagree=N log_missed=N log_early=N log_late=N
//        log_unseen=N outside_missed=N outside_early=N outside_unseen=N
// (the marks of the lines joined, as the log gives them and as the outside
// count finds them: a line that went up after or before the refresh the log
// says it was scheduled for, or stood on none; each line has one, and one
// that stood on none is unseen, whatever else the log says of it, as the
// outside count can only find it so). Exits 1 when the two share no line, 0
// otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::uint64_t line = 0;
    std::optional<std::uint64_t> scheduled, presented, refreshes;
    std::string mark;
};

struct Seen {
    std::uint64_t msc = 0, refreshes = 0;
    std::string state;
};

std::optional<std::uint64_t> Number(const std::string& field)
{
    if (field.empty() || field == "-")
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(field.c_str(), &end, 10);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

std::vector<Row> ReadLog(const char* path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(text);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        fields.resize(7);
        const auto line = Number(fields[0]);
        if (!line)
            continue; // the column heads
        rows.push_back({*line, Number(fields[1]), Number(fields[2]), Number(fields[4]), fields[5]});
    }
    return rows;
}

std::vector<Seen> ReadCount(const char* path)
{
    std::vector<Seen> seen;
    std::ifstream in(path);
    std::string word;
    for (std::string text; std::getline(in, text);) {
        std::stringstream fields(text);
        Seen s;
        std::uint64_t n = 0;
        if (fields >> word && word == "line" && fields >> n >> s.msc >> s.refreshes >> s.state)
            seen.push_back(s);
    }
    return seen;
}

// A mark as the outside count finds it, for a line scheduled for scheduled
// that went up on msc and stood refreshes.
std::string OutsideMark(const Row& row, const Seen& seen, bool whole)
{
    if (whole && seen.refreshes == 0)
        return "unseen";
    if (!row.scheduled)
        return "";
    return seen.msc > *row.scheduled ? "missed" : seen.msc < *row.scheduled ? "early" : "";
}

std::string LogMark(const Row& row)
{
    if (row.refreshes && *row.refreshes == 0)
        return "unseen";
    // Drawn late but up on its refresh: on time, for the outside count.
    return row.mark == "late" ? "" : row.mark;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: framejoin FRAME-LOG COUNT\n");
        return 2;
    }
    const std::vector<Row> rows = ReadLog(argv[1]);
    const std::vector<Seen> seen = ReadCount(argv[2]);

    // Where the two meet: the first line seen that the log has on its
    // refresh, and the next few lines on theirs.
    const auto meet = [&](std::size_t at, std::size_t row) {
        for (std::size_t n = 0; n < 3 && at + n < seen.size() && row + n < rows.size(); ++n)
            if (rows[row + n].presented != seen[at + n].msc)
                return false;
        return true;
    };
    std::size_t i = 0, j = rows.size();
    for (; i < seen.size() && j == rows.size(); ++i)
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (meet(i, k)) {
                j = k;
                break;
            }
    if (j == rows.size()) {
        std::printf("framejoin: the log and the count share no line\n");
        return 1;
    }
    --i;

    int lines = 0, agree = 0, disagree = 0;
    int logMissed = 0, logEarly = 0, logLate = 0, logUnseen = 0;
    int outMissed = 0, outEarly = 0, outUnseen = 0;
    bool back = false;
    for (const std::size_t first = i; i < seen.size() && j < rows.size(); ++i, ++j) {
        // The window came back: its first picture is whatever it repainted,
        // and the lines played while it was away were seen by no one. They
        // meet again at the next line's refresh.
        if (seen[i].state == "restored") {
            back = true;
            --j;
            continue;
        }
        if (back) {
            std::size_t k = j;
            while (k < rows.size() && rows[k].presented != seen[i].msc)
                ++k;
            if (k == rows.size()) {
                --j; // a repaint of the window coming back, no line
                continue;
            }
            j = k;
            back = false;
        }
        while (j < rows.size() && rows[j].mark == "discarded")
            ++j;
        if (j == rows.size())
            break;
        const Row& row = rows[j];
        const Seen& s = seen[i];
        // Judged whole: seen from its start to the next line's.
        const bool whole = i != first && i + 1 < seen.size() && s.state == "whole";
        const std::string logMark = LogMark(row);
        const std::string outMark = OutsideMark(row, s, whole);
        ++lines;
        logMissed += logMark == "missed";
        logEarly += logMark == "early";
        logLate += row.mark == "late";
        logUnseen += logMark == "unseen";
        outMissed += outMark == "missed";
        outEarly += outMark == "early";
        outUnseen += outMark == "unseen";
        std::string why;
        if (row.presented != s.msc)
            why = "went up on " + std::to_string(s.msc) + ", the log says " +
                  (row.presented ? std::to_string(*row.presented) : std::string("-"));
        else if (whole && row.refreshes && *row.refreshes != s.refreshes)
            why = "stood " + std::to_string(s.refreshes) + " refreshes, the log says " + std::to_string(*row.refreshes);
        else if (outMark != logMark && (whole || outMark != "unseen"))
            why = "is " + (outMark.empty() ? std::string("on time") : outMark) + ", the log says " +
                  (logMark.empty() ? std::string("on time") : logMark);
        if (why.empty()) {
            ++agree;
        } else if (++disagree <= 20) {
            std::printf("line %llu (seen %zu) %s\n", (unsigned long long)row.line, i + 1, why.c_str());
        }
    }
    std::printf("join lines=%d agree=%d disagree=%d log_missed=%d log_early=%d log_late=%d log_unseen=%d "
                "outside_missed=%d outside_early=%d outside_unseen=%d\n",
                lines, agree, disagree, logMissed, logEarly, logLate, logUnseen, outMissed, outEarly, outUnseen);
    return 0;
}
