#pragma once

#include <QtGlobal>

namespace kadrix {

// A colour as the stored settings know it: an RGB value (red in the lowest
// byte, then green, then blue) or, with the top bit set, a system colour
// whose lowest byte is the index of a colour of the desktop's scheme.
using TColor = qint32;

inline constexpr quint32 kSystemColorFlag = 0x80000000u;

constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(kSystemColorFlag | static_cast<quint32>(index));
}
constexpr bool IsSystemColor(TColor color)
{
    return (static_cast<quint32>(color) & kSystemColorFlag) != 0;
}
constexpr int SystemColorIndex(TColor color)
{
    return static_cast<int>(static_cast<quint32>(color) & 0xFFu);
}
constexpr TColor RgbColor(int red, int green, int blue)
{
    return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

inline constexpr TColor clWindow = SystemColor(5);     // -2147483643
inline constexpr TColor clWindowText = SystemColor(8); // -2147483640
inline constexpr TColor clBlack = RgbColor(0, 0, 0);

} // namespace kadrix
