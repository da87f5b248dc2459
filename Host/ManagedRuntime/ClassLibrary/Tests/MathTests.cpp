/*
 * Pins down the managed Math functions where they differ from a naive C++ version: ties, signed
 * zeros, NaN, the most negative integers and reversed bounds. Plain results are compared by value
 * and signs through signbit, while raised exceptions are compared as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Host/ManagedRuntime/ClassLibrary/SystemMath.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::Math;
using managedtest::CatchManaged;

class MathTest : public managedtest::ManagedTest
{
};

TEST_F(MathTest, RoundGoesHalfwayCasesToEven)
{
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. The value 4503599627370497 is
    // 2^52 + 1, where doubles have no fraction left; adding 0.5 and flooring would give a number
    // one too high.
    const double cases[][2] = {
        {0.5, 0.0},
        {1.5, 2.0},
        {2.5, 2.0},
        {3.5, 4.0},
        {-0.5, -0.0},
        {-1.5, -2.0},
        {-2.5, -2.0},
        {2.4999999999999996, 2.0},
        {2.6, 3.0},
        {-2.6, -3.0},
        {4503599627370497.0, 4503599627370497.0},
        {1e300, 1e300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math::Round(c[0]), c[1]) << c[0];
    // Equality treats -0.0 and 0.0 as the same, so the sign of a zero result needs its own check.
    EXPECT_TRUE(std::signbit(Math::Round(-0.4)));
    EXPECT_TRUE(std::isnan(Math::Round(std::nan(""))));

    EXPECT_EQ(Math::Round(2.345, 2), 2.35);
    // 1.125 is exact in binary, hence a true tie between 1.12 and 1.13, and the even last digit
    // wins.
    EXPECT_EQ(Math::Round(1.125, 2), 1.12);
    EXPECT_EQ(Math::Round(1.135, 2), 1.14);
    EXPECT_EQ(CatchManaged([] { Math::Round(1.0, 16); }).rfind("System.ArgumentOutOfRangeException: ", 0), 0u);
    EXPECT_EQ(CatchManaged([] { Math::Round(1.0, -1); }).rfind("System.ArgumentOutOfRangeException: ", 0), 0u);
}

TEST_F(MathTest, AbsMinMaxAndClamp)
{
    EXPECT_EQ(Math::Abs(-5), 5);
    EXPECT_EQ(Math::Abs(int64_t(-5)), 5);
    EXPECT_EQ(Math::Abs(-2.5f), 2.5f);
    // The positive counterpart, 2147483648, does not fit in 32 bits.
    EXPECT_EQ(CatchManaged([] { Math::Abs(INT32_MIN); }),
              "System.OverflowException: Negating the minimum value of a twos complement number is invalid.");
    EXPECT_EQ(CatchManaged([] { Math::Abs(INT64_MIN); }).rfind("System.OverflowException", 0), 0u);

    EXPECT_EQ(Math::Min(3, -4), -4);
    EXPECT_EQ(Math::Max(3u, 4u), 4u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Math::Max(1.0, nan)));
    EXPECT_TRUE(std::isnan(Math::Min(nan, 1.0)));
    // The two zeros compare equal, so a plain less-than could return either one; only the sign bit
    // shows which came back.
    EXPECT_TRUE(std::signbit(Math::Min(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(Math::Max(-0.0, 0.0)));
    EXPECT_FALSE(std::signbit(Math::Max(0.0f, -0.0f)));

    EXPECT_EQ(Math::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Math::Clamp(-1.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Math::Clamp(0.25, 0.0, 1.0), 0.25);
    // Equal bounds are allowed; only a minimum above the maximum raises.
    EXPECT_EQ(Math::Clamp(2, 2, 2), 2);
    EXPECT_EQ(CatchManaged([] { Math::Clamp(1, 3, 2); }), "System.ArgumentException: The minimum is greater than the maximum.");
}

TEST_F(MathTest, FloorCeilingAndTranscendentals)
{
    EXPECT_EQ(Math::Floor(-1.5), -2.0);
    EXPECT_EQ(Math::Ceiling(-1.5), -1.0);
    EXPECT_EQ(Math::Ceiling(1.0000001), 2.0);
    EXPECT_EQ(Math::Sqrt(16.0), 4.0);
    EXPECT_TRUE(std::isnan(Math::Sqrt(-1.0)));
    EXPECT_EQ(Math::Pow(2.0, 10.0), 1024.0);
    // PI is itself rounded, so these results may be off in the last bits and are compared within a
    // few units in the last place.
    EXPECT_DOUBLE_EQ(Math::Sin(Math::PI / 2), 1.0);
    EXPECT_DOUBLE_EQ(Math::Cos(Math::PI), -1.0);
    EXPECT_DOUBLE_EQ(Math::Tan(Math::PI / 4), 1.0);
    EXPECT_DOUBLE_EQ(Math::Atan2(1.0, -1.0), 3 * Math::PI / 4);
    EXPECT_EQ(Math::PI, 3.141592653589793);
}
} // namespace
