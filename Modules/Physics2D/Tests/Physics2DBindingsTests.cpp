/*
 * Calls the native entry points behind the managed 2D physics API directly and checks what they
 * write into hits and managed arrays. The fixture registers a test value type as the hit class,
 * builds boxes along the x axis, and reads array elements back as native hits. Because elements
 * are copied as raw bytes, the managed type and RaycastHit2D must agree in size and field order.
 * The registered class is global state, set before each test and cleared after it. The last test
 * reads the module's internal call manifest instead of running a query.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Modules/Physics2D/Physics2D.bindings.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Scripting/InternalCallManifest.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace physics2dtests;

VELTO_MODULE_INTERNAL_CALLS(VeltoPhysics2D)

namespace
{
// A managed value type of the hit's layout, standing in for the managed
// 2D physics API's RaycastHit2D.
struct TestRaycastHit2D
{
    MANAGED_STRUCT(TestRaycastHit2D)
    float centroidX, centroidY, pointX, pointY, normalX, normalY, distance, fraction;
    // Compared with 0 by the tests: 0 means no collider was hit.
    int32_t collider;
};

void TestRaycastHit2D::Describe(managed::ClassBuilder<TestRaycastHit2D>& d)
{
    d.Name("VeltoEngine", "TestRaycastHit2D", "VeltoEngine.Physics2DModule.dll");
    d.Field("m_CentroidX", &TestRaycastHit2D::centroidX, managed::kFieldPublic);
    d.Field("m_CentroidY", &TestRaycastHit2D::centroidY, managed::kFieldPublic);
    d.Field("m_PointX", &TestRaycastHit2D::pointX, managed::kFieldPublic);
    d.Field("m_PointY", &TestRaycastHit2D::pointY, managed::kFieldPublic);
    d.Field("m_NormalX", &TestRaycastHit2D::normalX, managed::kFieldPublic);
    d.Field("m_NormalY", &TestRaycastHit2D::normalY, managed::kFieldPublic);
    d.Field("m_Distance", &TestRaycastHit2D::distance, managed::kFieldPublic);
    d.Field("m_Fraction", &TestRaycastHit2D::fraction, managed::kFieldPublic);
    d.Field("m_Collider", &TestRaycastHit2D::collider, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestRaycastHit2D)

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The 2D manager with its default scene, the managed runtime, and (unless a
// test takes it away) a class standing in for the managed hit.
class Physics2DBindingsTest : public Physics2DFixture
{
protected:
    // The base set-up comes first because m_Settings, used at the end, belongs to it. The hit
    // class is registered once the scripting environment is there to supply it.
    void SetUp() override
    {
        Physics2DFixture::SetUp();
        scriptingtest::EnsureScriptingTestEnvironment();
        GetPhysics2DScriptingClasses().raycastHit2D = TestRaycastHit2D::StaticClass();
        m_Settings->SetQueriesStartInColliders(false);
    }
    void TearDown() override
    {
        // The registration is global and would otherwise carry over into the next test.
        ClearPhysics2DScriptingClasses();
        Physics2DFixture::TearDown();
    }

    // Centres lie at x = 2, 4, 6 and so on. The boxes are one unit wide, so a ray from the origin
    // along +x meets their near faces at 1.5, 3.5, 5.5.
    void MakeRow(int count)
    {
        for (int i = 0; i < count; ++i)
            MakeBox("Box", Vector3f(2.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f));
    }

    // HitArray and Element use sizeof(RaycastHit2D) as the element stride of an array whose class
    // is TestRaycastHit2D. With different sizes, elements after the first would be read from the
    // wrong offset.
    static_assert(sizeof(TestRaycastHit2D) == sizeof(RaycastHit2D), "the stand-in has the hit's size");

    // Gives "Full.ClassName: message" for a managed exception, so one string comparison checks
    // both type and text. A call that returns normally gives a fixed text that matches no expected
    // message. Other C++ exceptions pass through to the test framework.
    template <class F> std::string Raised(F call)
    {
        try
        {
            call();
        }
        catch (const managed::ManagedException& e)
        {
            return std::string(e.GetException()->GetClass()->GetFullName().c_str()) + ": " +
                   scriptingtest::Utf8(e.GetException()->GetMessage().Get());
        }
        return "(nothing raised)";
    }

    PhysicsScene2DRecord Default() const { return {m_Manager->GetDefaultScene()}; }
    static ScriptingArrayRef HitArray(int32_t length)
    {
        // Takes the class from TestRaycastHit2D itself, not from the registered scripting classes,
        // so an array can still be made after a test has set the registered class to null.
        return NewScriptingArray(TestRaycastHit2D::StaticClass(), sizeof(RaycastHit2D), length);
    }
    // Returns a copy, so the hit stays valid whatever later happens to the array. The index must
    // be below the array's length.
    static RaycastHit2D Element(ScriptingArrayPtr array, int32_t index)
    {
        RaycastHit2D hit;
        std::memcpy(&hit, ScriptingArrayElementAddress(array, index, sizeof(RaycastHit2D)), sizeof(hit));
        return hit;
    }

    Vector2f m_Origin{0.0f, 0.0f};
    Vector2f m_Right{1.0f, 0.0f};
    ContactFilter2D m_Filter;
};

TEST_F(Physics2DBindingsTest, NonAllocRaycastFillsAtMostTheArray)
{
    MakeRow(5);
    const PhysicsScene2DRecord scene = Default();
    ScriptingArrayRef two = HitArray(2);
    // Five boxes lie on the ray but the array holds two: the count returned is the number written,
    // and the nearest hits are kept in order of distance.
    EXPECT_EQ(PhysicsScene2D_RaycastNonAlloc_Internal_Injected(&scene, &m_Origin, &m_Right, kInfinity, &m_Filter, two.Get()), 2);
    EXPECT_NEAR(Element(two.Get(), 0).distance, 1.5f, 1e-4f);
    EXPECT_NEAR(Element(two.Get(), 1).distance, 3.5f, 1e-4f);
    EXPECT_NE(Element(two.Get(), 1).collider, 0);
    // An empty array and a null one both give 0 hits without raising.
    ScriptingArrayRef none = HitArray(0);
    EXPECT_EQ(PhysicsScene2D_RaycastNonAlloc_Internal_Injected(&scene, &m_Origin, &m_Right, kInfinity, &m_Filter, none.Get()), 0);
    EXPECT_EQ(PhysicsScene2D_RaycastNonAlloc_Internal_Injected(&scene, &m_Origin, &m_Right, kInfinity, &m_Filter, nullptr), 0);

    // x = 2.1 lies inside the first box only (1.5 to 2.5), so one of the three elements is filled.
    // The ray travels from z = -5 to the box at z = 0, a distance of 5.
    const Vector3f origin(2.1f, 0.0f, -5.0f), forward(0.0f, 0.0f, 1.0f);
    ScriptingArrayRef three = HitArray(3);
    EXPECT_EQ(PhysicsScene2D_GetRayIntersectionNonAlloc_Internal_Injected(&scene, &origin, &forward, kInfinity, -1, three.Get()), 1);
    EXPECT_NEAR(Element(three.Get(), 0).distance, 5.0f, 1e-4f);
}

TEST_F(Physics2DBindingsTest, RaycastWithoutAHitWritesThirtySixZeroBytes)
{
    MakeRow(1);
    const PhysicsScene2DRecord scene = Default();
    unsigned char bytes[sizeof(RaycastHit2D)];
    // The non-zero fill shows that a miss overwrites the whole record, eight floats and an int,
    // and doesn't leave the caller's old contents behind.
    std::memset(bytes, 0xAB, sizeof(bytes));
    const Vector2f up(0.0f, 1.0f);
    PhysicsScene2D_Raycast_Internal_Injected(&scene, &m_Origin, &up, 10.0f, &m_Filter, reinterpret_cast<RaycastHit2D*>(bytes));
    for (unsigned char byte : bytes)
        EXPECT_EQ(byte, 0);

    RaycastHit2D hit;
    PhysicsScene2D_Raycast_Internal_Injected(&scene, &m_Origin, &m_Right, 10.0f, &m_Filter, &hit);
    // The near face is 1.5 away on a ray of length 10, so the fraction is 1.5 / 10 = 0.15. The
    // normal points back against the ray.
    EXPECT_NEAR(hit.fraction, 0.15f, 1e-5f);
    EXPECT_EQ(hit.normal, Vector2f(-1.0f, 0.0f));
}

TEST_F(Physics2DBindingsTest, RayIntersectionAllIsEmptyNotNullWithoutHits)
{
    MakeRow(2);
    const PhysicsScene2DRecord scene = Default();
    // The first origin lies left of the row. The second stands over the centre of the second box,
    // so exactly one element comes back.
    const Vector3f miss(-10.0f, 0.0f, -5.0f), hit(4.0f, 0.0f, -5.0f), forward(0.0f, 0.0f, 1.0f);
    ScriptingArrayRef empty = Physics2D_GetRayIntersectionAll_Internal_Injected(&scene, &miss, &forward, kInfinity, -1);
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty.Get()), 0);
    ScriptingArrayRef one = Physics2D_GetRayIntersectionAll_Internal_Injected(&scene, &hit, &forward, kInfinity, -1);
    ASSERT_EQ(GetScriptingArrayLength(one.Get()), 1);
    EXPECT_EQ(Element(one.Get(), 0).point, Vector2f(4.0f, 0.0f));
}

TEST_F(Physics2DBindingsTest, UnknownHandlesHitNothing)
{
    MakeRow(3);
    // The default scene's handle is 0, so 77 names no scene here. The same rays would hit boxes in
    // the default scene, which makes the handle the reason for each empty result.
    const PhysicsScene2DRecord unknown{77};
    RaycastHit2D hit;
    PhysicsScene2D_Raycast_Internal_Injected(&unknown, &m_Origin, &m_Right, 10.0f, &m_Filter, &hit);
    EXPECT_EQ(hit.collider, 0);
    ScriptingArrayRef two = HitArray(2);
    EXPECT_EQ(PhysicsScene2D_RaycastNonAlloc_Internal_Injected(&unknown, &m_Origin, &m_Right, 10.0f, &m_Filter, two.Get()), 0);
    const Vector3f origin(2.0f, 0.0f, -5.0f), forward(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(GetScriptingArrayLength(Physics2D_GetRayIntersectionAll_Internal_Injected(&unknown, &origin, &forward, 10.0f, -1).Get()), 0);
}

TEST_F(Physics2DBindingsTest, ArrayPathsWithoutTheHitClassRaise)
{
    MakeRow(1);
    // Undoes part of SetUp. The array below is valid and the rays do meet a box, so the missing
    // class is what makes the calls raise.
    GetPhysics2DScriptingClasses().raycastHit2D = nullptr;
    const PhysicsScene2DRecord scene = Default();
    const Vector3f origin(2.0f, 0.0f, -5.0f), forward(0.0f, 0.0f, 1.0f);
    ScriptingArrayRef two = HitArray(2);
    const std::string expected = "System.ArgumentException: Cannot unmarshal. No scripting class type for element!";
    EXPECT_EQ(Raised([&] { PhysicsScene2D_RaycastNonAlloc_Internal_Injected(&scene, &m_Origin, &m_Right, 10.0f, &m_Filter, two.Get()); }),
              expected);
    EXPECT_EQ(Raised([&] { PhysicsScene2D_GetRayIntersectionNonAlloc_Internal_Injected(&scene, &origin, &forward, 10.0f, -1, two.Get()); }),
              expected);
    EXPECT_EQ(Raised([&] { Physics2D_GetRayIntersectionAll_Internal_Injected(&scene, &origin, &forward, 10.0f, -1); }), expected);
}

TEST_F(Physics2DBindingsTest, DefaultSceneTriggersSettingAndTheManifestRows)
{
    // Starts from a handle the call must replace; a call that wrote nothing would leave -5.
    PhysicsScene2DRecord scene{-5};
    Physics2D_get_defaultPhysicsScene_Injected(&scene);
    EXPECT_EQ(scene.handle, 0);
    // Both values are set in turn, so the getter has to follow the setting whatever its default
    // is.
    m_Settings->SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics2D_get_queriesHitTriggers());
    m_Settings->SetQueriesHitTriggers(true);
    EXPECT_TRUE(Physics2D_get_queriesHitTriggers());

    size_t count = 0;
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoPhysics2D::GetInternalCallManifest(count);
    size_t rows = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = entries[i].name;
        // rfind with position 0 tests for a prefix, so rows of other classes in the manifest are
        // not counted.
        if (name.rfind("VeltoEngine.Physics2D::", 0) == 0 || name.rfind("VeltoEngine.PhysicsScene2D::", 0) == 0)
        {
            ++rows;
            EXPECT_NE(entries[i].registerCall, nullptr) << name;
        }
    }
    // The six rows match the six entry points called in these tests: three on Physics2D and three
    // on PhysicsScene2D. Adding or removing an internal call on either class changes this number.
    EXPECT_EQ(rows, 6u);
}
} // namespace
