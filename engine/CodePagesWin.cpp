// Code page tables from Windows' own conversions.
#include "CodePages.h"

#include <windows.h>

namespace kadrix {
namespace {

UINT Id(CodePage page) { return page == CodePage::Dos866 ? 866 : 1251; }

} // namespace

std::string ByteToUtf8(CodePage page, unsigned char byte)
{
    const char in = static_cast<char>(byte);
    wchar_t wide = 0;
    if (::MultiByteToWideChar(Id(page), MB_ERR_INVALID_CHARS, &in, 1, &wide, 1) != 1)
        return {};
    // An unassigned byte of 0x80 to 0x9F comes back as the control character
    // of that number, which is no character of the page.
    if (byte >= 0x80 && wide >= 0x80 && wide <= 0x9F)
        return {};
    char out[8] = {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, &wide, 1, out, sizeof out, nullptr, nullptr);
    return std::string(out, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::optional<unsigned char> Utf8ToByte(CodePage page, std::string_view character)
{
    wchar_t wide[4] = {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                        static_cast<int>(character.size()), wide, 4);
    if (n != 1)
        return std::nullopt;
    // No best fit: a character the page lacks must not turn into a look-alike.
    char out[4] = {};
    BOOL usedDefault = FALSE;
    if (::WideCharToMultiByte(Id(page), WC_NO_BEST_FIT_CHARS, wide, 1, out, sizeof out, nullptr, &usedDefault) != 1 ||
        usedDefault)
        return std::nullopt;
    return static_cast<unsigned char>(out[0]);
}

} // namespace kadrix
