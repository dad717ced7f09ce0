/*
 * Turns a number into a row of tall and short marks, as text or as painted bars, and reads such a
 * row back from pixels. Reading gathers dark pixels into connected pieces, sorts them from left to
 * right and judges each height against the tallest. The two directions share no state, only the
 * bit count and the order of the marks, so a change to either must be made on both sides.
 */
#include "PictureCode.h"

#include <algorithm>
#include <vector>

namespace picture_code {
namespace {

// Sums the three colour bytes against 384: a grey of 127 is dark, one of 128 light. The top byte
// is left out.
bool Dark(std::uint32_t pixel)
{
    return (pixel & 0xff) + ((pixel >> 8) & 0xff) + ((pixel >> 16) & 0xff) < 3 * 128;
}

struct Mark {
    int left, right, top, bottom; // inclusive
    int Height() const { return bottom - top + 1; }
};

// The dark pixels' connected pieces, eight neighbours each.
std::vector<Mark> Marks(const Image& image)
{
    const int w = image.width, h = image.height;
    std::vector<unsigned char> seen(std::size_t(w) * std::size_t(h), 0);
    std::vector<int> stack;
    std::vector<Mark> marks;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (seen[at] || !Dark(image.pixels[std::size_t(y) * std::size_t(image.stride) + std::size_t(x)]))
                continue;
            Mark mark{x, x, y, y};
            seen[at] = 1;
            stack.assign(1, int(at));
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                mark.left = std::min(mark.left, px);
                mark.right = std::max(mark.right, px);
                mark.top = std::min(mark.top, py);
                mark.bottom = std::max(mark.bottom, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const std::size_t n = std::size_t(ny) * std::size_t(w) + std::size_t(nx);
                        if (seen[n] ||
                            !Dark(image.pixels[std::size_t(ny) * std::size_t(image.stride) + std::size_t(nx)]))
                            continue;
                        // Set on pushing, not on popping, so that a pixel with several dark
                        // neighbours is stacked just once.
                        seen[n] = 1;
                        stack.push_back(int(n));
                    }
            }
            // A piece cut off by the picture's edge is no mark: what lies
            // around the caption (a compositor's background) may be dark.
            if (mark.left > 0 && mark.top > 0 && mark.right < w - 1 && mark.bottom < h - 1)
                marks.push_back(mark);
        }
    return marks;
}

} // namespace

Reading Read(const Image& image)
{
    std::vector<Mark> marks = Marks(image);
    if (marks.empty())
        return {};
    const Reading unreadable{Reading::Unreadable, 0};
    if (marks.size() != std::size_t(kBits) + 1)
        return unreadable;
    // Marks come in scan order, row by row, which puts tall ones ahead of short ones on the same
    // baseline; the bits need them left to right.
    std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.left < b.left; });
    const Mark tallest = *std::max_element(
        marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.Height() < b.Height(); });
    unsigned value = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& mark = marks[i];
        // One row: every mark within the tallest's height.
        if (mark.top < tallest.top || mark.bottom > tallest.bottom)
            return unreadable;
        // With a tallest of 20, a height of 12 is tall (120 >= 120) and 11 is short. The leading
        // mark keeps 0 readable: without it, a row of short marks would be its own measure and
        // read as all ones.
        const bool tall = mark.Height() * 10 >= tallest.Height() * 6;
        if (i == 0) {
            if (!tall)
                return unreadable;
            continue;
        }
        value = value << 1 | (tall ? 1u : 0u);
    }
    return {Reading::Number, value};
}

std::string Text(unsigned number)
{
    std::string text = "|";
    for (int bit = kBits - 1; bit >= 0; --bit)
        text += (number >> bit) & 1 ? " |" : " .";
    return text;
}

void Draw(std::uint32_t* pixels, int width, int height, int stride, unsigned number)
{
    constexpr int kWidth = 6, kTall = 20, kShort = 5, kStep = 14;
    for (int y = 0; y < height; ++y)
        std::fill_n(pixels + std::size_t(y) * std::size_t(stride), width, 0xffffffffu);
    // The row spans 118 pixels. At 200 by 60, left is 41 and bottom 40, so tall bars start at row
    // 20 and short ones at 35. Under 120 wide or 22 high, a bar meets the edge and Read drops it.
    const int left = (width - kStep * kBits - kWidth) / 2;
    const int bottom = (height + kTall) / 2;
    for (int i = 0; i <= kBits; ++i) {
        const bool tall = i == 0 || ((number >> (kBits - i)) & 1);
        const int x0 = left + i * kStep, y0 = bottom - (tall ? kTall : kShort);
        for (int y = std::max(0, y0); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + kWidth); ++x)
                pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] = 0xff000000u;
    }
}

std::uint64_t Checksum(const Image& image)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Masked to the colour, so pictures differing only in the top byte hash alike; padding
            // past the width is not read.
            hash ^= image.pixels[std::size_t(y) * std::size_t(image.stride) + std::size_t(x)] & 0xffffff;
            hash *= 1099511628211ull;
        }
    return hash;
}

} // namespace picture_code
