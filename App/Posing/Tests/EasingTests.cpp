/*
 * Compares the float easing code with formulas written out again in double, then checks argument
 * meanings, vector blending and the frame-time stepper. Shape gives the expected curve for a code
 * number, and the sweep feeds both sides the same times. The stepper test sets the frame time
 * itself and counts how often it is read, so its calls depend on their order.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "App/Posing/Kit/Easing.h"
#include "App/Posing/Tests/PosingTestSupport.h"

namespace posingtest
{
namespace
{
using Posing::Easing;

// The shapes of the codes, in double.
double Shape(int code, double t)
{
    const double pi = 3.14159265358979323846;
    const double u = t - 1.0;
    // The ends are set by hand because the raw formula misses 1: at t = 1 it gives 1 + 2^-10 *
    // sin(30 degrees), about 1.00049, far outside the sweep's tolerance.
    const double elastic = t == 0.0 ? 0.0 : t == 1.0 ? 1.0 : 1.0 + std::pow(2.0, -10.0 * t) * std::sin((t - 0.075) * 2.0 * pi / 0.3);
    switch (code)
    {
    case 0:
        return t;
    case 1:
        return 3 * t * t - 2 * t * t * t;
    case 2:
        return 6 * std::pow(t, 5) - 15 * std::pow(t, 4) + 10 * std::pow(t, 3);
    case 3:
        return (1 - std::cos(pi * t)) / 2;
    case 4:
        return std::pow(t, 5);
    case 5:
        return std::pow(t, 4);
    case 6:
        return std::pow(t, 3);
    case 7:
        return t * t;
    case 8:
    case 18:
        return elastic;
    case 9:
        // The coefficients sum to 1 (33 - 59 + 32 - 5), which brings the curve to 1 at t = 1; the
        // other expanded polynomials keep the same rule.
        return 33 * std::pow(t, 5) - 59 * std::pow(t, 4) + 32 * std::pow(t, 3) - 5 * t * t;
    case 10:
        return 56 * std::pow(t, 5) - 105 * std::pow(t, 4) + 60 * std::pow(t, 3) - 10 * t * t;
    case 11:
        return 1 - std::cos(t * pi / 2);
    case 12:
        return t * t * (2.70158 * t - 1.70158);
    case 13:
        return 1 - std::pow(1 - t, 5);
    case 14:
        return 1 - std::pow(1 - t, 4);
    case 15:
        return 1 - std::pow(1 - t, 3);
    case 16:
    case 17:
        return 4 * std::pow(t, 3) - 6 * t * t + 3 * t;
    case 19:
        return 33 * std::pow(t, 5) - 106 * std::pow(t, 4) + 126 * std::pow(t, 3) - 67 * t * t + 15 * t;
    case 20:
        return 56 * std::pow(t, 5) - 175 * std::pow(t, 4) + 200 * std::pow(t, 3) - 100 * t * t + 20 * t;
    case 21:
        return std::sin(t * pi / 2);
    case 22:
        return u * u * (2.70158 * u + 1.70158) + 1;
    case 23:
        return 4 * std::pow(t, 3) - 9 * t * t + 6 * t;
    case 24:
        return -2 * std::pow(t, 4) + 10 * std::pow(t, 3) - 15 * t * t + 8 * t;
    case 25:
        return 4 * std::pow(t, 3) - 3 * t * t;
    case 26:
        return 2 * std::pow(t, 4) + 2 * std::pow(t, 3) - 3 * t * t;
    default:
        return 0.0;
    }
}

using EasingTest = PosingTest;

TEST_F(EasingTest, EveryCodeFollowsItsShapeInsideAndOutsideTheUnitRange)
{
    const float times[] = {-0.5f, 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.5f};
    // Codes -1 and 27 lie just outside the table and must give 0, as Shape's default does.
    for (int code = -1; code <= 27; ++code)
        for (float t : times)
        {
            const double expected = Shape(code, t);
            // The bound is absolute up to 1 and relative beyond it: code 20 at t = -0.5 is about
            // -72.7, which allows an error of about 7.3e-5.
            EXPECT_NEAR(Easing::Evaluate(code, t), expected, 1e-6 * std::fmax(1.0, std::fabs(expected))) << "code " << code << " t " << t;
        }
    EXPECT_EQ(Easing::Evaluate(17, 0.3f), Easing::Evaluate(16, 0.3f));
    EXPECT_EQ(Easing::Evaluate(18, 0.3f), Easing::Evaluate(8, 0.3f));
    EXPECT_EQ(Easing::Evaluate(22, 1.0f), 1.0f);
    EXPECT_EQ(Easing::Evaluate(12, 0.0f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(1000, 0.5f), 0.0f);
}

TEST_F(EasingTest, SingleFunctionsTakeStartAndChangeOrEnd)
{
    // Polynomial shapes: x is the change.
    EXPECT_FLOAT_EQ(Easing::PowerIn2(0.5f, 2.0f, 4.0f), 3.0f);
    // The bracket is 0.5, so start 1 and change 2 give 2; reading the last argument as an end
    // would give 1.5.
    EXPECT_FLOAT_EQ(Easing::CubicOutInStrong(0.5f, 1.0f, 2.0f), 1.0f + 2.0f * (0.75f - 2.25f + 2.0f));
    // Sine, elastic and back shapes: x is the end.
    EXPECT_FLOAT_EQ(Easing::SineOut(1.0f, 2.0f, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(Easing::SineIn(0.5f, 2.0f, 6.0f), 2.0f + 4.0f - 4.0f * std::cos(0.5f * 1.5707964f));
    EXPECT_FLOAT_EQ(Easing::SineInOut(0.5f, 2.0f, 6.0f), 4.0f);
    EXPECT_FLOAT_EQ(Easing::BackIn(1.0f, 2.0f, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(Easing::BackOut(0.0f, 2.0f, 5.0f), 2.0f);
    EXPECT_EQ(Easing::ElasticOut(0.0f, 2.0f, 5.0f), 2.0f);
    EXPECT_EQ(Easing::ElasticOut(1.0f, 2.0f, 5.0f), 5.0f);
    EXPECT_EQ(Easing::ElasticIn(0.0f, 2.0f, 5.0f), 2.0f);
    EXPECT_EQ(Easing::ElasticIn(1.0f, 2.0f, 5.0f), 5.0f);
    const double t = 0.4;
    // No code in Shape gives this curve, so its formula stands here; at 0.4 the sine is 1 and the
    // result is 2^-6, or 0.015625.
    EXPECT_NEAR(Easing::ElasticIn(0.4f, 0.0f, 1.0f), std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1 - 0.075) * -2 * 3.14159265358979 / 0.3),
                1e-6);
}

TEST_F(EasingTest, EaseVectorBlendsWithoutClamping)
{
    const VeltoEngine::Vector3 from(0, 0, 0), to(2, 4, -2);
    // A clamped factor would stop at (2, 4, -2).
    const VeltoEngine::Vector3 beyond = Easing::EaseVector(0, from, to, 1.5f);
    EXPECT_FLOAT_EQ(beyond.x, 3.0f);
    EXPECT_FLOAT_EQ(beyond.y, 6.0f);
    EXPECT_FLOAT_EQ(beyond.z, -3.0f);
}

TEST_F(EasingTest, StepTowardsMovesAtAConstantRateAndNeverPastTheTarget)
{
    // With the value already at its target the step must return before it reads the frame time;
    // NaN would spoil the result if it were used.
    SetFrameTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Easing::StepTowards(1.0f, 1.0f, 10.0f, 10.0f), 1.0f);
    EXPECT_EQ(FrameTimeReads(), 0);

    SetFrameTime(0.5f);
    EXPECT_EQ(Easing::StepTowards(0.0f, 1.0f, 10.0f, 1.0f), 1.0f);
    EXPECT_EQ(Easing::StepTowards(0.0f, 1.0f, 1.0f, 10.0f), 0.5f);
    // Downward moves take the fourth argument as their rate: 1 - 1 * 0.5 = 0.5, while the third
    // would have reached 0.
    EXPECT_EQ(Easing::StepTowards(1.0f, 0.0f, 10.0f, 1.0f), 0.5f);
    EXPECT_EQ(Easing::StepTowards(1.0f, 0.0f, 1.0f, 10.0f), 0.0f);
    EXPECT_EQ(FrameTimeReads(), 4);
}
} // namespace
} // namespace posingtest
