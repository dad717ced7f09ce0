#include "Charset.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace kadrix {
namespace {

// Converts each single byte through iconv; what iconv cannot convert to one
// output unit keeps the fallback. The tables are built once, on first use.
template <typename Store>
void ConvertEachByte(const char* to, const char* from, Store store)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
            inLeft == 0)
            store(b, std::string_view(out, sizeof out - outLeft));
    }
    iconv_close(cd);
}

// The nearest Windows Cyrillic byte for a character that the page lacks:
// what a frame drawn with box-drawing characters still looks like in ASCII.
char NearestAnsi(char32_t c)
{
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

const std::array<char, 256>& OemTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = b < 128 ? static_cast<char>(b) : kNoAnsiEquivalent;
        ConvertEachByte("UTF-32BE", "CP866", [&t](int b, std::string_view out) {
            if (out.size() == 4) {
                char32_t c = 0;
                for (char byte : out)
                    c = (c << 8) | static_cast<unsigned char>(byte);
                t[b] = NearestAnsi(c);
            }
        });
        ConvertEachByte("CP1251", "CP866", [&t](int b, std::string_view out) {
            if (out.size() == 1)
                t[b] = out[0];
        });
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
        ConvertEachByte("UTF-8", "CP1251", [&t](int b, std::string_view out) {
            if (!out.empty())
                t[b] = std::string(out);
        });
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

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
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
