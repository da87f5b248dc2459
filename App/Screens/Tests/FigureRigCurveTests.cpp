/*
 * Checks that FigureRigCurve, handed a component found on a game object, moves that curve's
 * control points and reads its world positions. FindCurve comes first and its result goes into the
 * other calls, which need it to be a ControlPointCurve.
 */
#include "App/Screens/ControlPointCurve.h"
#include "App/Screens/FigureRigCurve.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Host/ManagedRuntime/Array.h"

namespace
{
using managed::Ref;
using Screens::ControlPointCurve;
using Screens::FigureRigCurve;
using VeltoEngine::Vector3;
using screenstest::RaisedClass;

class FigureRigCurveTest : public screenstest::ScreensTest
{
};

TEST_F(FigureRigCurveTest, TheRigWritesPointsInPlaceAndReadsTheCurvesWorldPoints)
{
    GameObject& object = MakeGameObject("Figure Rig", nullptr, Vector3f(0, 0, 5));
    Ref<ControlPointCurve> curve = AddComponent<ControlPointCurve>(object);
    curve->points = managed::Array<Vector3>::Create(5);
    FigureRigCurve rig;
    Ref<VeltoEngine::Component> found = rig.FindCurve(curve->get_gameObject().Get());
    ASSERT_EQ(found.Get(), curve.Get());
    // Taken before the writes, so the identity check afterwards can tell writing into the array
    // from replacing it.
    const Ref<managed::Array<Vector3>> array = curve->points;
    for (int32_t i = 0; i < 5; ++i)
        rig.SetControlPoint(found.Get(), i, Vector3(0.0f, static_cast<float>(i), 0.0f));
    // The same array, written in place.
    EXPECT_EQ(curve->points.Get(), array.Get());
    EXPECT_EQ((*curve->points)[3].y, 3.0f);
    // The quartic through evenly spaced points on a line ends on its last
    // point, carried by the curve's own transform.
    const Vector3 end = rig.GetWorldPoint(found.Get(), 1.0f);
    EXPECT_EQ(end.x, 0.0f);
    EXPECT_EQ(end.y, 4.0f);
    EXPECT_EQ(end.z, 5.0f);
    // Index 5 is one past the end of the five points.
    EXPECT_EQ(RaisedClass([&] { rig.SetControlPoint(found.Get(), 5, Vector3(0, 0, 0)); }), "System.IndexOutOfRangeException");
}

TEST_F(FigureRigCurveTest, AnObjectWithoutCurveHasNone)
{
    GameObject& object = MakeGameObject("Figure Rig");
    Ref<VeltoEngine::Component> anyComponent = TransformShell(object);
    FigureRigCurve rig;
    EXPECT_FALSE(rig.FindCurve(anyComponent->get_gameObject().Get()));
    // The rig accepts a plain Component, so a wrong kind compiles and shows up as a cast error
    // when used.
    EXPECT_EQ(RaisedClass([&] { rig.GetWorldPoint(anyComponent.Get(), 0.5f); }), "System.InvalidCastException");
}
} // namespace
