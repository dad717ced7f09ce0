#include "IconFile.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kadrix {
namespace {

// The quoted strings of the XPM, in order.
std::vector<std::string> Strings(const std::string& xpm)
{
    std::vector<std::string> strings;
    for (std::size_t at = 0; (at = xpm.find('"', at)) != std::string::npos;) {
        const std::size_t end = xpm.find('"', at + 1);
        if (end == std::string::npos)
            throw std::runtime_error("XPM: unterminated string");
        strings.push_back(xpm.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return strings;
}

void Put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string IcoFromXpm(const std::string& xpm)
{
    const std::vector<std::string> strings = Strings(xpm);
    if (strings.empty())
        throw std::runtime_error("XPM: no header");
    int width = 0, height = 0, colours = 0, perPixel = 0;
    std::istringstream header(strings[0]);
    if (!(header >> width >> height >> colours >> perPixel) || width <= 0 || width > 255 || height <= 0 ||
        height > 255 || width % 8 != 0 || colours <= 0 || colours > 16 || perPixel <= 0 ||
        strings.size() != std::size_t(1 + colours + height))
        throw std::runtime_error("XPM: not an image of at most 16 colours this converter reads");

    std::map<std::string, std::uint8_t> index;
    std::string palette;
    for (int c = 0; c < colours; ++c) {
        const std::string& line = strings[1 + c];
        const std::size_t hash = line.find("c #", perPixel);
        if (line.size() < std::size_t(perPixel) || hash == std::string::npos || line.size() != hash + 9)
            throw std::runtime_error("XPM: colour not given as #RRGGBB: " + line);
        const unsigned long rgb = std::stoul(line.substr(hash + 3), nullptr, 16);
        index[line.substr(0, perPixel)] = static_cast<std::uint8_t>(c);
        palette += static_cast<char>(rgb & 0xFF);         // blue
        palette += static_cast<char>((rgb >> 8) & 0xFF);  // green
        palette += static_cast<char>((rgb >> 16) & 0xFF); // red
        palette += '\0';
    }
    palette.resize(16 * 4, '\0');

    // Rows bottom up, two pixels a byte; then the transparency mask, all
    // clear, since the icon is opaque.
    std::string pixels;
    for (int y = height - 1; y >= 0; --y) {
        const std::string& row = strings[1 + colours + y];
        if (row.size() != std::size_t(width * perPixel))
            throw std::runtime_error("XPM: row of the wrong length");
        for (int x = 0; x < width; x += 2) {
            std::uint8_t byte = 0;
            for (int half = 0; half < 2; ++half) {
                const auto found = index.find(row.substr(std::size_t((x + half) * perPixel), perPixel));
                if (found == index.end())
                    throw std::runtime_error("XPM: pixel of no colour");
                byte = static_cast<std::uint8_t>(byte | (found->second << (half ? 0 : 4)));
            }
            pixels += static_cast<char>(byte);
        }
    }
    const std::size_t maskRow = ((width + 31) / 32) * 4;
    pixels.append(maskRow * height, '\0');

    std::string image;
    Put32(image, 40); // BITMAPINFOHEADER
    Put32(image, width);
    Put32(image, 2 * height); // colours and mask
    Put16(image, 1);
    Put16(image, 4);
    Put32(image, 0);
    Put32(image, static_cast<std::uint32_t>(pixels.size()));
    Put32(image, 0);
    Put32(image, 0);
    Put32(image, 16);
    Put32(image, 0);
    image += palette + pixels;

    std::string ico;
    Put16(ico, 0); // ICONDIR
    Put16(ico, 1);
    Put16(ico, 1);
    ico += static_cast<char>(width); // ICONDIRENTRY
    ico += static_cast<char>(height);
    ico += static_cast<char>(16);
    ico += '\0';
    Put16(ico, 1);
    Put16(ico, 4);
    Put32(ico, static_cast<std::uint32_t>(image.size()));
    Put32(ico, 6 + 16);
    return ico + image;
}

} // namespace kadrix
