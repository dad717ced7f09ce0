#include "IconFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

using kadrix::IcoFromXpm;

namespace {

std::uint32_t At(const std::string& bytes, std::size_t offset, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

// The colour index of pixel (x, y), y counted from the top.
int Pixel(const std::string& ico, int x, int y)
{
    const std::size_t pixels = 6 + 16 + 40 + 16 * 4;
    const auto byte = static_cast<unsigned char>(ico[pixels + (31 - y) * 16 + x / 2]);
    return x % 2 ? byte & 0x0F : byte >> 4;
}

} // namespace

TEST(IconFile, MakesTheProgramIconOfItsImage)
{
    std::ifstream in(KADRIX_ICON_XPM, std::ios::binary);
    std::stringstream xpm;
    xpm << in.rdbuf();
    const std::string ico = IcoFromXpm(xpm.str());

    ASSERT_EQ(ico.size(), 6u + 16 + 40 + 64 + 32 * 16 + 32 * 4);
    EXPECT_EQ(At(ico, 2, 2), 1u) << "an icon";
    EXPECT_EQ(At(ico, 4, 2), 1u) << "one image";
    EXPECT_EQ(At(ico, 6, 1), 32u);
    EXPECT_EQ(At(ico, 7, 1), 32u);
    EXPECT_EQ(At(ico, 12, 2), 4u) << "16 colours";
    EXPECT_EQ(At(ico, 14, 4), ico.size() - 22);
    EXPECT_EQ(At(ico, 18, 4), 22u);
    EXPECT_EQ(At(ico, 22 + 8, 4), 64u) << "colours and mask";

    // The palette follows the XPM's colours: black, white, blue, light grey.
    EXPECT_EQ(At(ico, 62, 4), 0x000000u);
    EXPECT_EQ(At(ico, 66, 4), 0xFFFFFFu);
    EXPECT_EQ(At(ico, 70, 4), 0x0000FFu) << "blue: each entry reads as 0x00RRGGBB";
    EXPECT_EQ(At(ico, 74, 4), 0xC0C0C0u);
    // The two-pixel black frame around the light grey square.
    EXPECT_EQ(Pixel(ico, 0, 0), 0);
    EXPECT_EQ(Pixel(ico, 1, 1), 0);
    EXPECT_EQ(Pixel(ico, 31, 31), 0);
    EXPECT_EQ(Pixel(ico, 2, 2), 3);
    EXPECT_EQ(Pixel(ico, 29, 29), 3);
    // Opaque: the mask is clear.
    EXPECT_EQ(ico.substr(ico.size() - 128), std::string(128, '\0'));
}

TEST(IconFile, RefusesWhatItCannotRead)
{
    const char* bad[] = {
        "",
        "\"2 1 1 1\", \"a c #000000\", \"aa\"",                      // width not a multiple of 8
        "\"8 1 1 1\", \"a c red\", \"aaaaaaaa\"",                    // named colour
        "\"8 1 1 1\", \"a c #000000\", \"aaaabaaa\"",                // pixel of no colour
        "\"8 2 1 1\", \"a c #000000\", \"aaaaaaaa\"",                // a row missing
        "\"8 1 17 1\", \"a c #000000\", \"aaaaaaaa\"",               // too many colours
    };
    for (const char* xpm : bad)
        EXPECT_THROW(IcoFromXpm(xpm), std::runtime_error) << xpm;
}
