// Code page tables from the C library's iconv.
#include "CodePages.h"

#include <iconv.h>

namespace kadrix {
namespace {

const char* Name(CodePage page) { return page == CodePage::Dos866 ? "CP866" : "CP1251"; }

// The whole of text converted, or nothing.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(text);
    char out[16] = {};
    char* inPtr = in.data();
    char* outPtr = out;
    std::size_t inLeft = in.size();
    std::size_t outLeft = sizeof out;
    const bool done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    if (!done)
        return std::nullopt;
    return std::string(out, sizeof out - outLeft);
}

} // namespace

std::string ByteToUtf8(CodePage page, unsigned char byte)
{
    return Convert("UTF-8", Name(page), std::string(1, static_cast<char>(byte))).value_or(std::string());
}

std::optional<unsigned char> Utf8ToByte(CodePage page, std::string_view character)
{
    const auto out = Convert(Name(page), "UTF-8", character);
    if (!out || out->size() != 1)
        return std::nullopt;
    return static_cast<unsigned char>((*out)[0]);
}

} // namespace kadrix
