#include "InFile.h"

#include <algorithm>
#include <cstring>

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
    rawPos_ = 0;
    size_ = IsOpen() ? api_.Size(handle_) : -1;
}

void InFile::Close()
{
    if (!IsOpen())
        return;
    DropReadAhead();
    const bool closed = api_.Close(handle_);
    handle_ = FileApi::kNoHandle;
    rawPos_ = 0;
    size_ = -1;
    if (!closed)
        fail_ = true;
}

void InFile::ClearState()
{
    end_ = fail_ = bad_ = false;
}

void InFile::DropReadAhead()
{
    aheadPos_ = aheadLen_ = 0;
    endAfterAhead_ = false;
    pending_.clear();
    unfinished_ = false;
}

InFile::Fill InFile::Refill()
{
    if (!IsOpen())
        return Fill::End;
    if (endAfterAhead_) {
        endAfterAhead_ = false;
        return Fill::End;
    }
    aheadPos_ = aheadLen_ = 0;
    const long got = api_.Read(handle_, ahead_.data(), ahead_.size());
    if (got <= 0)
        return Fill::End;
    blockStart_ = rawPos_;
    rawPos_ += got;
    std::size_t len = static_cast<std::size_t>(got);

    // A Ctrl-Z ends the text of this raw read; the next raw read goes on
    // behind it as usual.
    const auto* ctrlZ = static_cast<const unsigned char*>(std::memchr(ahead_.data(), kCtrlZ, len));
    bool metCtrlZ = ctrlZ != nullptr;
    if (metCtrlZ)
        len = static_cast<std::size_t>(ctrlZ - ahead_.data());

    // Pull in the byte after a trailing CR so that a CR LF split across two
    // raw reads still ends one line, not two. That byte is where the next raw
    // read would have started, so a Ctrl-Z in it ends the data there, as one
    // at the start of a raw read does; the text before it still counts.
    bool extraLast = false;
    if (len > 0 && ahead_[len - 1] == kCR) {
        unsigned char extra = 0;
        const long more = api_.Read(handle_, &extra, 1);
        if (more < 0)
            return Fill::End;
        rawPos_ += more;
        if (more == 1 && extra == kCtrlZ) {
            metCtrlZ = true;
            endAfterAhead_ = true;
        } else if (more == 1) {
            ahead_[len - 1] = extra;
            extraLast = true;
        }
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (ahead_[i] == kCR)
            continue;
        ahead_[kept] = ahead_[i];
        rawIndex_[kept++] = static_cast<std::uint16_t>(extraLast && i == len - 1 ? static_cast<std::size_t>(got) : i);
    }
    len = kept;

    if (len > 0) {
        aheadPos_ = 0;
        aheadLen_ = len;
        return Fill::Text;
    }
    endAfterAhead_ = false;
    return metCtrlZ ? Fill::End : Fill::OnlyCrs;
}

InFile::Next InFile::Ahead(int& rawReadsLeft)
{
    if (aheadPos_ < aheadLen_)
        return Next::Byte;
    if (rawReadsLeft == 0)
        return Next::Later;
    --rawReadsLeft;
    switch (Refill()) {
    case Fill::End:
        return Next::End;
    case Fill::OnlyCrs:
        // One raw read of CRs is enough to move on; skipping the rest of
        // the run is left to the next calls, which keeps every tick short.
        return Next::Later;
    case Fill::Text:
        break;
    }
    return Next::Byte;
}

void InFile::ReadLine(char* buffer, std::size_t limit, char delimiter)
{
    unfinished_ = false;
    lineEnded_ = false;
    // Too small to hold one byte and the closing zero: no progress is possible.
    if (limit < 2 || AnyFlag()) {
        if (limit > 0)
            buffer[0] = '\0';
        fail_ = true;
        return;
    }

    const auto delim = static_cast<unsigned char>(delimiter);
    const std::size_t most = limit - 1;
    std::size_t stored = std::min(pending_.size(), most);
    pending_.copy(buffer, stored);
    pending_.erase(0, stored);
    try {
        if (!pending_.empty()) {
            // Left by a call with a larger limit: hand it out in pieces.
            buffer[stored] = '\0';
            return;
        }
        int rawReadsLeft = kRawReadsPerCall;
        Next next = Next::Byte;
        bool full = true;
        while (stored < most) {
            next = Ahead(rawReadsLeft);
            if (next != Next::Byte) {
                full = false;
                break;
            }
            const unsigned char* from = ahead_.data() + aheadPos_;
            const std::size_t avail = std::min(aheadLen_ - aheadPos_, most - stored);
            const auto* found = static_cast<const unsigned char*>(std::memchr(from, delim, avail));
            const std::size_t n = found ? static_cast<std::size_t>(found - from) : avail;
            std::memcpy(buffer + stored, from, n);
            stored += n;
            aheadPos_ += n;
            if (found) {
                ++aheadPos_;
                full = false;
                lineEnded_ = true;
                break;
            }
        }

        if (full) {
            // The line filled the buffer. An LF right behind it belongs to it;
            // any other byte starts the next piece of the same long line.
            next = Ahead(rawReadsLeft);
            if (next == Next::Byte && ahead_[aheadPos_] == delim) {
                ++aheadPos_;
                lineEnded_ = true;
            }
        }
        if (next == Next::Later) {
            pending_.assign(buffer, stored);
            unfinished_ = true;
            stored = 0;
        }
        buffer[stored] = '\0';

        if (next == Next::End) {
            lineEnded_ = true;
            end_ = true;
            if (stored == 0)
                fail_ = true;
        }
    } catch (...) {
        buffer[stored] = '\0';
        bad_ = true;
    }
}

std::int64_t InFile::Consumed() const
{
    if (aheadPos_ < aheadLen_)
        return blockStart_ + rawIndex_[aheadPos_];
    return rawPos_;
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
    rawPos_ = 0;
    size_ = api_.Size(handle_);
    end_ = fail_ = false;
}

} // namespace kadrix
