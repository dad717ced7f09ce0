#include "FontProps.h"

#include <climits>
#include <cstdlib>

namespace kadrix {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long q = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    // A result beyond 32 bits (a size of 2147483647 points from a damaged
    // settings file) is -1, as from the Windows call, not a wrapped number.
    const long long result = negative ? -q : q;
    if (result < INT_MIN || result > INT_MAX)
        return -1;
    return static_cast<int>(result);
}

int FontProps::Size() const
{
    return -MulDiv(Height, 72, PixelsPerInch);
}

void FontProps::SetSize(int points)
{
    Height = -MulDiv(points, PixelsPerInch, 72);
}

} // namespace kadrix
