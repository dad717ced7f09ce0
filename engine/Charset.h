#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kadrix {

// Byte that stands for a DOS (CP866) character with no Windows (CP1251)
// counterpart and nothing near it, such as the shading blocks: '?', the
// usual default character of Windows code-page conversions.
inline constexpr char kNoAnsiEquivalent = '?';

// DOS to Windows Cyrillic, byte for byte: the result has the length of text.
// Box-drawing characters, which Windows Cyrillic lacks, become the ASCII
// characters that draw the same frame ('-', '=', '|', '+').
std::string OemToAnsi(std::string_view text);

// The length in bytes of the well-formed UTF-8 character that starts at
// text[at], or 0 where none does: a stray byte, a character cut short, an
// overlong, a surrogate or a value beyond U+10FFFF.
std::size_t Utf8CharLength(std::string_view text, std::size_t at);

// True when text is well-formed UTF-8, character after character.
bool IsValidUtf8(std::string_view text);

// The UTF-8 form in which a line of the file is shown: the bytes themselves
// when they already are UTF-8, otherwise their reading as Windows Cyrillic,
// the page that the DOS conversion produces.
std::string DisplayUtf8(std::string_view line);

// The UTF-8 form of a Windows Cyrillic text, such as a converted DOS line.
std::string AnsiToUtf8(std::string_view text);

} // namespace kadrix
