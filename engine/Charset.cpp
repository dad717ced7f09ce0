#include "Charset.h"

#include "CodePages.h"

#include <array>

namespace kadrix {
namespace {

// The nearest Windows Cyrillic byte for a character that the page lacks:
// what a frame drawn with box-drawing characters still looks like in ASCII.
char NearestAnsi(std::string_view utf8)
{
    // Every character this looks for takes three bytes in UTF-8.
    if (utf8.size() != 3)
        return kNoAnsiEquivalent;
    const char32_t c = (char32_t(static_cast<unsigned char>(utf8[0]) & 0x0F) << 12) |
                       (char32_t(static_cast<unsigned char>(utf8[1]) & 0x3F) << 6) |
                       char32_t(static_cast<unsigned char>(utf8[2]) & 0x3F);
    switch (c) {
    case U'\u2500': // ─
        return '-';
    case U'\u2550': // ═
        return '=';
    case U'\u2502': // │
    case U'\u2551': // ║
        return '|';
    case U'\u2219': // ∙, the bullet operator, shown as the middle dot
        return '\xB7';
    default:
        // Corners, tees and crossings, single or double.
        return c >= U'\u2500' && c <= U'\u257F' ? '+' : kNoAnsiEquivalent;
    }
}

// The tables are built once, on first use; the lower half is ASCII in both pages.
const std::array<char, 256>& OemTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = b < 128 ? static_cast<char>(b) : kNoAnsiEquivalent;
        for (int b = 128; b < 256; ++b) {
            const std::string character = ByteToUtf8(CodePage::Dos866, static_cast<unsigned char>(b));
            if (character.empty())
                continue;
            const auto ansi = Utf8ToByte(CodePage::Windows1251, character);
            t[b] = ansi ? static_cast<char>(*ansi) : NearestAnsi(character);
        }
        return t;
    }();
    return table;
}

const std::array<std::string, 256>& AnsiToUtf8Table()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b)
            t[b] = b < 128 ? std::string(1, static_cast<char>(b)) : "\xEF\xBF\xBD"; // U+FFFD
        for (int b = 128; b < 256; ++b) {
            std::string character = ByteToUtf8(CodePage::Windows1251, static_cast<unsigned char>(b));
            if (!character.empty())
                t[b] = std::move(character);
        }
        return t;
    }();
    return table;
}

} // namespace

std::string OemToAnsi(std::string_view text)
{
    const auto& table = OemTable();
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        result[i] = table[static_cast<unsigned char>(text[i])];
    return result;
}

std::size_t Utf8CharLength(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length;
    char32_t code;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string DisplayUtf8(std::string_view line)
{
    return IsValidUtf8(line) ? std::string(line) : AnsiToUtf8(line);
}

std::string AnsiToUtf8(std::string_view text)
{
    const auto& table = AnsiToUtf8Table();
    std::string result;
    result.reserve(text.size() * 2);
    for (char c : text)
        result += table[static_cast<unsigned char>(c)];
    return result;
}

} // namespace kadrix
