#include "InFile.h"

#include <algorithm>

namespace kadrix {
namespace {
constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kCR = 13;
} // namespace

InFile::InFile(FileApi& api) : api_(api) {}

InFile::~InFile()
{
    Close();
}

void InFile::Open(const std::string& path)
{
    ClearState();
    if (IsOpen()) {
        fail_ = true;
        return;
    }
    handle_ = api_.Open(path);
    if (!IsOpen())
        fail_ = true;
    DropReadAhead();
}

void InFile::Close()
{
    if (!IsOpen())
        return;
    DropReadAhead();
    const bool closed = api_.Close(handle_);
    handle_ = FileApi::kNoHandle;
    if (!closed)
        fail_ = true;
}

void InFile::ClearState()
{
    end_ = fail_ = bad_ = false;
}

bool InFile::Refill()
{
    if (!IsOpen())
        return false;
    for (;;) {
        const long got = api_.Read(handle_, ahead_.data(), ahead_.size());
        if (got <= 0)
            return false;
        std::size_t len = static_cast<std::size_t>(got);

        // A Ctrl-Z ends the text of this raw read; the next raw read goes on
        // behind it as usual.
        const auto* begin = ahead_.data();
        const auto* ctrlZ = std::find(begin, begin + len, kCtrlZ);
        const bool metCtrlZ = ctrlZ != begin + len;
        len = static_cast<std::size_t>(ctrlZ - begin);

        // Pull in the byte after a trailing CR so that a CR LF split across
        // two raw reads still ends one line, not two.
        if (len > 0 && ahead_[len - 1] == kCR) {
            unsigned char extra = 0;
            const long more = api_.Read(handle_, &extra, 1);
            if (more < 0)
                return false;
            if (more == 1)
                ahead_[len - 1] = extra;
        }

        len = static_cast<std::size_t>(
            std::remove(ahead_.begin(), ahead_.begin() + static_cast<long>(len), kCR) -
            ahead_.begin());

        if (len > 0) {
            aheadPos_ = 0;
            aheadLen_ = len;
            return true;
        }
        if (metCtrlZ)
            return false;
        // The raw read held nothing but CRs: read on.
    }
}

InFile::Next InFile::NextByte(unsigned char& byte, bool consume)
{
    if (aheadPos_ == aheadLen_) {
        DropReadAhead();
        if (!Refill())
            return Next::End;
    }
    byte = ahead_[aheadPos_];
    if (consume)
        ++aheadPos_;
    return Next::Byte;
}

void InFile::ReadLine(char* buffer, std::size_t limit, char delimiter)
{
    // Too small to hold one byte and the closing zero: no progress is possible.
    if (limit < 2 || AnyFlag()) {
        if (limit > 0)
            buffer[0] = '\0';
        fail_ = true;
        return;
    }

    const auto delim = static_cast<unsigned char>(delimiter);
    std::size_t stored = 0;
    try {
        bool atEnd = false;
        bool full = true;
        while (stored < limit - 1) {
            unsigned char byte = 0;
            if (NextByte(byte, true) == Next::End) {
                atEnd = true;
                full = false;
                break;
            }
            if (byte == delim) {
                full = false;
                break;
            }
            buffer[stored++] = static_cast<char>(byte);
        }
        buffer[stored] = '\0';

        if (full) {
            // The line filled the buffer. An LF right behind it belongs to it;
            // any other byte starts the next piece of the same long line.
            unsigned char byte = 0;
            if (NextByte(byte, false) == Next::End)
                atEnd = true;
            else if (byte == delim)
                ++aheadPos_;
        }
        if (atEnd) {
            end_ = true;
            if (stored == 0)
                fail_ = true;
        }
    } catch (...) {
        buffer[stored] = '\0';
        bad_ = true;
    }
}

void InFile::Rewind()
{
    if (bad_)
        return;
    if (!IsOpen()) {
        fail_ = true;
        return;
    }
    DropReadAhead();
    if (!api_.SeekToStart(handle_)) {
        fail_ = true;
        return;
    }
    end_ = fail_ = false;
}

} // namespace kadrix
