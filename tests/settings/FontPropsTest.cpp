#include "FontProps.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kadrix;

TEST(FontProps, SizeAndHeightFollowThePixelsPerInch)
{
    FontProps font;
    EXPECT_EQ(font.Height, -16);
    EXPECT_EQ(font.Size(), 12);
    font.SetSize(8);
    EXPECT_EQ(font.Height, -11);
    font.Height = 20; // a cell height: a negative size, as it has always been stored
    EXPECT_EQ(font.Size(), -15);
    font.PixelsPerInch = 120;
    font.SetSize(12);
    EXPECT_EQ(font.Height, -20);
    EXPECT_EQ(MulDiv(-7, 3, 2), -11) << "halves round away from zero";
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(INT_MAX, 96, 72), -1) << "beyond 32 bits";
    EXPECT_EQ(MulDiv(INT_MIN, 96, 72), -1) << "beyond 32 bits";
    EXPECT_EQ(MulDiv(INT_MIN, 72, 96), -1610612736);
    EXPECT_EQ(MulDiv(INT_MIN, 1, 1), INT_MIN);
    font.PixelsPerInch = 96;
    font.SetSize(INT_MAX);
    EXPECT_EQ(font.Height, 1) << "no wrapped height from a size beyond reason";
}
