#pragma once

#include "FileApi.h"

#include <array>
#include <cstddef>
#include <string>

namespace kadrix {

// A read-only text stream that hands out one line per request. It never
// throws and returns no error codes: every outcome shows in its three flags,
// which the caller tests. Memory stays fixed whatever the size of the file.
class InFile {
public:
    static constexpr std::size_t kReadAheadSize = 512;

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
    void ReadLine(char* buffer, std::size_t limit, char delimiter);
    void Rewind();

    bool EndFlag() const { return end_; }
    bool FailFlag() const { return fail_; }
    bool BadFlag() const { return bad_; }
    bool AnyFlag() const { return end_ || fail_ || bad_; }

private:
    enum class Next { Byte, End };
    // The next byte of cleaned text, consumed or only looked at.
    Next NextByte(unsigned char& byte, bool consume);
    bool Refill();
    void DropReadAhead() { aheadPos_ = aheadLen_ = 0; }

    FileApi& api_;
    FileApi::Handle handle_ = FileApi::kNoHandle;
    std::array<unsigned char, kReadAheadSize> ahead_{};
    std::size_t aheadPos_ = 0;
    std::size_t aheadLen_ = 0;
    bool end_ = false;
    bool fail_ = false;
    bool bad_ = false;
};

} // namespace kadrix
