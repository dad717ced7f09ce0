#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kadrix {

// The two single-byte code pages the engine converts between. Their tables
// come from the system, one character at a time (CodePagesPosix.cpp,
// CodePagesWin.cpp).
enum class CodePage { Dos866, Windows1251 };

// The character that byte stands for in page, as UTF-8; empty when the page
// assigns no character to it.
std::string ByteToUtf8(CodePage page, unsigned char byte);

// The byte that stands for one UTF-8 character in page; nothing when the page
// has no byte of its own for it.
std::optional<unsigned char> Utf8ToByte(CodePage page, std::string_view character);

} // namespace kadrix
