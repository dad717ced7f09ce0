// A number a picture shows so that it can be read back from the screen's
// pixels, whatever the font it is drawn in: a row of dark marks on a light
// ground, the first tall, then one for each bit, the most significant first,
// tall for 1 and short for 0. As text that is "|" for the first and each 1
// and "." for each 0, a space between marks: "| . . | . | | . |" is 75.
// A mark is tall when it stands at least 0.6 times as high as the tallest;
// dark pieces that touch the picture's edge are not marks.
#pragma once

#include <cstdint>
#include <string>

namespace picture_code {

// Bits in a number's marks: lines up to 255.
constexpr int kBits = 8;

// 32-bit pixels, the colour in their three low bytes (any order of red,
// green and blue: dark and light are the same in each), stride in pixels.
struct Image {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};

struct Reading {
    enum Kind { Blank, Number, Unreadable } kind = Blank;
    unsigned value = 0;
};

// The number the picture's marks show: Blank where it has no dark pixel,
// Unreadable where its marks are no number (not in one row, the first not
// tall).
Reading Read(const Image& image);

// The number as text, to be drawn in any font.
std::string Text(unsigned number);

// Paints the picture of the number, on white, its marks in the middle:
// bars of pixels, kBits + 1 of them.
void Draw(std::uint32_t* pixels, int width, int height, int stride, unsigned number);

// The picture's pixels, to tell two pictures apart that show one number.
std::uint64_t Checksum(const Image& image);

} // namespace picture_code
