#pragma once

#include "FileApi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kadrix {

// A read-only text stream that hands out one line per request. It never
// throws and returns no error codes: every outcome shows in its three flags,
// which the caller tests. Memory stays fixed whatever the size of the file.
class InFile {
public:
    static constexpr std::size_t kReadAheadSize = 512;
    // Raw reads one ReadLine may make. A line of ordinary text needs three at
    // most; the bound keeps a call short on a file of CRs, whose raw reads
    // clean down to nothing, so a tick never stalls the window.
    static constexpr int kRawReadsPerCall = 8;

    explicit InFile(FileApi& api = SystemFileApi());
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    bool IsOpen() const { return handle_ != FileApi::kNoHandle; }

    void Open(const std::string& path);
    void Close();
    void ClearState();
    // Stores at most limit - 1 bytes up to the delimiter (which is consumed,
    // not stored) and a closing zero byte. A line longer than limit - 2 bytes
    // comes out in pieces on successive calls, so nothing is lost.
    // A call that runs out of raw reads before its line is complete, or meets
    // a raw read of nothing but CRs, stores an empty text, sets no flag and
    // reports Unfinished(); it keeps what it has and the next call, with the
    // same limit and delimiter, goes on with it. So every file yields the
    // same lines as if each call read on until done, and a run of CRs shows
    // only as empty frames.
    void ReadLine(char* buffer, std::size_t limit, char delimiter);
    void Rewind();

    bool EndFlag() const { return end_; }
    bool FailFlag() const { return fail_; }
    bool BadFlag() const { return bad_; }
    bool AnyFlag() const { return end_ || fail_ || bad_; }
    // The last ReadLine stopped before its line was complete.
    bool Unfinished() const { return unfinished_; }
    // The last ReadLine handed out the end of a line: the next one starts
    // another.
    bool LineEnded() const { return lineEnded_; }
    // How far into the file what was handed out reaches, in bytes: the
    // bytes of the lines, their CRs and LFs, and what a Ctrl-Z dropped.
    std::int64_t Consumed() const;
    // The file's size in bytes at the open or the last rewind, -1 when the
    // system does not tell or no file is open.
    std::int64_t Size() const { return size_; }

private:
    enum class Fill { Text, End, OnlyCrs };
    enum class Next { Byte, End, Later };
    // Refills the read-ahead if it is used up; Next::Byte when it holds one.
    Next Ahead(int& rawReadsLeft);
    Fill Refill();
    // Forgets whatever was read from the file and not yet handed out.
    void DropReadAhead();

    FileApi& api_;
    FileApi::Handle handle_ = FileApi::kNoHandle;
    std::array<unsigned char, kReadAheadSize> ahead_{};
    std::size_t aheadPos_ = 0;
    std::size_t aheadLen_ = 0;
    // Where in the file each byte of the read-ahead stood, from blockStart_
    // on: the CRs taken out leave gaps.
    std::array<std::uint16_t, kReadAheadSize> rawIndex_{};
    std::int64_t blockStart_ = 0;
    // The bytes read from the file since the open or the last rewind.
    std::int64_t rawPos_ = 0;
    std::int64_t size_ = -1;
    // The data ends once the read-ahead is used up (a Ctrl-Z stood in the
    // byte read after a trailing CR).
    bool endAfterAhead_ = false;
    // The start of a line that a call could not finish.
    std::string pending_;
    bool unfinished_ = false;
    bool lineEnded_ = false;
    bool end_ = false;
    bool fail_ = false;
    bool bad_ = false;
};

} // namespace kadrix
