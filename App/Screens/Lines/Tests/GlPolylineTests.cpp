/*
 * Checks the polyline through the log of GL calls it causes, comparing whole sequences so that
 * order, colour and vertices are all covered. GLCalls is a log shared between draws, so the
 * fixture empties it before each test and Drawn empties it again before each draw. The remaining
 * tests read the join fields and call the angle and rotation helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Screens/Lines/GlPolyline.h"
#include "App/Screens/Tests/ScreensTestSupport.h"

namespace screenstest
{
namespace polylinetests
{
using managed::Ref;
using Screens::GlPolyline;
using Strings = std::vector<std::string>;

class GlPolylineTest : public ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        GLCalls().clear();
    }
    static Strings Drawn(GlPolyline& polyline)
    {
        GLCalls().clear();
        polyline.Draw();
        // Returned by value, so a later draw that empties the log leaves earlier results intact.
        return GLCalls();
    }
};

TEST_F(GlPolylineTest, ANewPolylineDrawsOneZeroLengthQuadAndOneDisc)
{
    Ref<GlPolyline> polyline = GlPolyline::Create(1, 1.0f, 0.5f, 0.0f, 1.0f, 10.0f, 20.0f);
    // The doubled start point makes one segment of length 0, whose corners fall together in pairs.
    // Width 1 has a single slice at theta 0, so the disc is a diamond of four vertices.
    EXPECT_EQ(Drawn(*polyline), (Strings{"begin 7", "color 1 0.5 0 1", "vertex 10 21 0", "vertex 10 21 0", "vertex 10 19 0", "vertex 10 19 0", "end",
                                         "begin 5", "color 1 0.5 0 1", "vertex 9 20 0", "vertex 10 21 0", "vertex 10 19 0", "vertex 11 20 0", "end"}));
}

TEST_F(GlPolylineTest, AfterClearNothingIsDrawnAndTheFirstPointGetsNoDiscOrSegment)
{
    Ref<GlPolyline> polyline = GlPolyline::Create(2, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    polyline->Clear();
    EXPECT_EQ(Drawn(*polyline), (Strings{"begin 7", "color 0 0 0 1", "end", "begin 5", "color 0 0 0 1", "end"}));
    polyline->AddPoint(10.0f, 20.0f);
    // One point is still too few: both loops start at index 1, so only the begin, colour and end
    // calls appear.
    EXPECT_EQ(Drawn(*polyline), (Strings{"begin 7", "color 0 0 0 1", "end", "begin 5", "color 0 0 0 1", "end"}));
    polyline->AddPoint(30.0f, 20.0f);
    EXPECT_EQ(Drawn(*polyline),
              (Strings{"begin 7", "color 0 0 0 1", "vertex 10 22 0", "vertex 30 22 0", "vertex 30 18 0", "vertex 10 18 0", "end", "begin 5",
                       "color 0 0 0 1", "vertex 28 20 0", "vertex 29 21.732 0", "vertex 29 18.268 0", "vertex 31 21.732 0",
                       "vertex 31 18.268 0", "vertex 32 20 0", "end"}));
}

TEST_F(GlPolylineTest, JoinSlicesFollowTheWidthsLogarithmAndWidthZeroDrawsNothing)
{
    const struct
    {
        int32_t width;
        int32_t slices;
        float step;
    } kCases[] = {{1, 1, 1.0f / 2}, {2, 2, 1.0f / 3}, {3, 2, 1.0f / 3}, {4, 3, 1.0f / 4}, {5, 3, 1.0f / 4}, {7, 3, 1.0f / 4}};
    // Widths 3, 5 and 7 lie between powers of two and show the logarithm being rounded down.
    for (const auto& c : kCases)
    {
        Ref<GlPolyline> polyline = GlPolyline::Create(c.width, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(polyline->joinSlices, c.slices) << c.width;
        EXPECT_FLOAT_EQ(polyline->joinStep, c.step) << c.width;
    }
    Ref<GlPolyline> flat = GlPolyline::Create(0, 0.0f, 0.0f, 0.0f, 1.0f, 5.0f, 5.0f);
    flat->AddPoint(9.0f, 9.0f);
    // Not even begin and end are logged, unlike a cleared polyline of positive width.
    EXPECT_TRUE(Drawn(*flat).empty());
}

TEST_F(GlPolylineTest, SegmentAngleAndRotationFollowTheirFormulas)
{
    EXPECT_FLOAT_EQ(Screens::GlLineUtil::SegmentAngle(1.0f, 1.0f, 1.0f, 3.0f), 1.5707964f);
    const VeltoEngine::Vector2 turned = Screens::GlLineUtil::RotatePoint(2.0f, 0.0f, 1.0f, 0.0f, 1.5707964f);
    // The float angle is not exactly a quarter turn, so its cosine is a tiny non-zero number and
    // the check needs a tolerance.
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
}
} // namespace polylinetests
} // namespace screenstest
