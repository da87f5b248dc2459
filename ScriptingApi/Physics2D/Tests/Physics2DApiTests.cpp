/*
 * Tests the managed 2D physics API without a physics engine behind it. Doubles stand in for the
 * internal calls and copy their arguments into one shared QueryRecord, which a test reads through
 * Last() after calling Physics2D. The fixture builds the runtime environment once and clears the
 * record before each test. Other tests check filter repair, record layouts and scene comparison
 * without a query. The environment is also offered to other test sources through
 * physics2dapitest::EnsureEnvironment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Physics2D/Physics2D.h"
#include "ScriptingApi/Physics2D/Tests/Physics2DApiTestSupport.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using namespace VeltoEngine;
// lowest() is the most negative finite float; min() would be the smallest positive normal one.
constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kHighest = std::numeric_limits<float>::max();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The doubles of the 2D physics engine's internal calls: what the last query
// was given, and a miss (the record untouched) unless a hit is set.
struct QueryRecord
{
    int calls = 0;
    PhysicsScene2D scene;
    float distance = 0.0f;
    int32_t layerMask = 0;
    ContactFilter2D filter;
    // An input to RaycastDouble, set by a test before the query. The other members are outputs
    // written by the doubles.
    bool hit = false;
};
// One function-local record shared by doubles and tests. It is returned by reference, so assigning
// to Last() resets it in place.
QueryRecord& Last()
{
    static QueryRecord record;
    return record;
}

bool QueriesHitTriggers()
{
    return true;
}
void DefaultScene(PhysicsScene2D* scene)
{
    // A recognisable handle: finding 7 in the recorded scene shows that the query went through the
    // default scene.
    scene->m_SceneHandle = 7;
}
void RaycastDouble(PhysicsScene2D* scene, Vector2*, Vector2*, float distance, ContactFilter2D* filter, RaycastHit2D* hit)
{
    QueryRecord& last = Last();
    ++last.calls;
    last.scene = *scene;
    last.distance = distance;
    last.filter = *filter;
    // On a miss nothing is written, so what the caller gets back is whatever the API put into the
    // record before the call.
    if (last.hit)
    {
        hit->m_Distance = 2.0f;
        hit->m_Collider = 0x7FFFFFF0;
    }
}
int32_t RaycastArrayDouble(PhysicsScene2D* scene, Vector2*, Vector2*, float distance, ContactFilter2D* filter, managed::ArrayBase*)
{
    QueryRecord& last = Last();
    ++last.calls;
    last.scene = *scene;
    last.distance = distance;
    last.filter = *filter;
    // Reports no hits and leaves the array as it was.
    return 0;
}
int32_t IntersectionArrayDouble(PhysicsScene2D* scene, Vector3*, Vector3*, float distance, int32_t layerMask, managed::ArrayBase* results)
{
    QueryRecord& last = Last();
    ++last.calls;
    last.scene = *scene;
    last.distance = distance;
    last.layerMask = layerMask;
    // At most one hit, bounded by the room given: length 0 gives 0, length 4 gives 1, a null array
    // gives 0. No element is written.
    return results != nullptr ? std::min(results->GetLength(), 1) : 0;
}

// The class finder handed to the scripting start. It limits the search to the core and 2D physics
// assemblies.
ScriptingClass FindPhysics2DApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysics2DModuleAssembly});
}

void EnsurePhysics2DApiEnvironment()
{
    // The initialiser of a static local runs once, on the first call; later calls return at once,
    // whichever fixture makes them.
    static const bool ready = []
    {
        // The runtime comes up before the assemblies, and these are loaded before scripting
        // starts, because the finder passed to that start looks classes up in them.
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysics2DModuleRegistration);
        scriptingtest::LogCapture quiet;
        StartScriptingForTests(&FindPhysics2DApiClass);
        RegisterEngineNativeCalls();
        // The doubles are registered after the engine's own calls, so they are the last ones under
        // these names; the query tests depend on reaching them. Each function must have exactly
        // the parameters its call passes, since they arrive through a plain function pointer.
        managed::AddInternalCall("VeltoEngine.Physics2D::get_queriesHitTriggers", &QueriesHitTriggers);
        managed::AddInternalCall("VeltoEngine.Physics2D::get_defaultPhysicsScene_Injected", &DefaultScene);
        managed::AddInternalCall("VeltoEngine.PhysicsScene2D::Raycast_Internal_Injected", &RaycastDouble);
        managed::AddInternalCall("VeltoEngine.PhysicsScene2D::RaycastNonAlloc_Internal_Injected", &RaycastArrayDouble);
        managed::AddInternalCall("VeltoEngine.PhysicsScene2D::GetRayIntersectionNonAlloc_Internal_Injected", &IntersectionArrayDouble);
        return true;
    }();
    (void)ready;
}

class Physics2DApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePhysics2DApiEnvironment();
        // Without the reset, a hit requested by one test would carry over into the next, and the
        // call count would add up.
        Last() = QueryRecord();
    }
};

TEST_F(Physics2DApiTest, ARaycastWithAMaskAndNoDepthSendsTheRepairedInfiniteDepths)
{
    Physics2D::RaycastMask(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, 10.0f, 1 << 3);
    const QueryRecord& last = Last();
    // Stops the test if no double, or more than one call, was reached; the values below would then
    // mean nothing.
    ASSERT_EQ(last.calls, 1);
    EXPECT_EQ(last.scene.m_SceneHandle, 7);
    EXPECT_EQ(last.distance, 10.0f);
    // The caller gave no depth range, yet the filter arrives with depth filtering on and infinite
    // bounds replaced by the finite extremes.
    EXPECT_TRUE(last.filter.m_UseDepth);
    EXPECT_TRUE(last.filter.m_UseLayerMask);
    EXPECT_TRUE(last.filter.m_UseTriggers);
    EXPECT_EQ(LayerMask::op_ImplicitToInt(last.filter.m_LayerMask), 1 << 3);
    EXPECT_EQ(last.filter.m_MinDepth, kLowest);
    EXPECT_EQ(last.filter.m_MaxDepth, kHighest);
    EXPECT_FALSE(last.filter.m_UseNormalAngle);
}

TEST_F(Physics2DApiTest, TheShortRaycastSuppliesInfinityAndTheDefaultLayers)
{
    Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{0.0f, 1.0f});
    EXPECT_EQ(Last().distance, kInfinity);
    // As bits, -5 is all ones except bit 2, so the mask leaves out one layer.
    EXPECT_EQ(LayerMask::op_ImplicitToInt(Last().filter.m_LayerMask), -5);
}

TEST_F(Physics2DApiTest, SetDepthStoresTheBoundsInOrder)
{
    ContactFilter2D filter;
    // The bounds are given the wrong way round on purpose and come back swapped to 1 and 5.
    filter.SetDepth(5.0f, 1.0f);
    EXPECT_TRUE(filter.m_UseDepth);
    EXPECT_EQ(filter.m_MinDepth, 1.0f);
    EXPECT_EQ(filter.m_MaxDepth, 5.0f);
}

TEST_F(Physics2DApiTest, NormalAnglesAreClampedThenSwapped)
{
    struct Case
    {
        float min;
        float max;
        float expectedMin;
        float expectedMax;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the first row 400 is cut to 359.9999 and -10 raised to 0, then the two change places. The
    // second turns NaN bounds into the full range. The third is in range and only swapped. In the
    // last, 360 itself is already too large.
    for (const Case& c : {Case{400.0f, -10.0f, 0.0f, 359.9999f}, Case{nan, nan, 0.0f, 359.9999f}, Case{90.0f, 30.0f, 30.0f, 90.0f},
                          Case{360.0f, 360.0f, 359.9999f, 359.9999f}})
    {
        ContactFilter2D filter;
        filter.m_MinNormalAngle = c.min;
        filter.m_MaxNormalAngle = c.max;
        filter.CheckConsistency();
        // The inputs are printed with a failure, because the rows share this line.
        EXPECT_EQ(filter.m_MinNormalAngle, c.expectedMin) << c.min << " " << c.max;
        EXPECT_EQ(filter.m_MaxNormalAngle, c.expectedMax) << c.min << " " << c.max;
    }
}

TEST_F(Physics2DApiTest, AMissIsAllZeroAndItsColliderIsNull)
{
    const RaycastHit2D miss = Physics2D::RaycastDistance(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, 3.0f);
    unsigned char zero[sizeof(RaycastHit2D)] = {};
    // A byte comparison also covers members not named here, and a negative zero would fail it.
    EXPECT_EQ(std::memcmp(&miss, zero, sizeof(RaycastHit2D)), 0);
    EXPECT_FALSE(miss.get_collider());
    // A hit on an id that names no live object has no collider either.
    Last().hit = true;
    const RaycastHit2D stale = Physics2D::RaycastDistance(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, 3.0f);
    // The distance written by the double arrives, so the null collider below comes from the id and
    // not from a second miss.
    EXPECT_EQ(stale.get_distance(), 2.0f);
    EXPECT_FALSE(stale.get_collider());
}

TEST_F(Physics2DApiTest, TheRayIntersectionIntoAnEmptyArrayReturnsZero)
{
    managed::Ref<PhysicsScene2D::HitArray> empty = managed::NewArray<RaycastHit2D>(0);
    // The double caps its answer at the array length, min(0, 1) = 0. This path sends the layer
    // mask as a plain integer instead of inside a filter.
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(Ray(Vector3{0.0f, 0.0f, -10.0f}, Vector3{0.0f, 0.0f, 1.0f}), empty.Get()), 0);
    EXPECT_EQ(Last().distance, kInfinity);
    EXPECT_EQ(Last().layerMask, -5);
}

TEST_F(Physics2DApiTest, TheRecordsHaveTheEnginesLayouts)
{
    EXPECT_EQ(offsetof(ContactFilter2D, m_UseOutsideNormalAngle), 5u);
    EXPECT_EQ(offsetof(ContactFilter2D, m_LayerMask), 8u);
    EXPECT_EQ(offsetof(ContactFilter2D, m_MinDepth), 12u);
    EXPECT_EQ(offsetof(ContactFilter2D, m_MaxNormalAngle), 24u);
    EXPECT_EQ(offsetof(RaycastHit2D, m_Point), 8u);
    // Each vector is two floats, so a point at 8 puts the normal at 16 and the distance at 24.
    EXPECT_EQ(offsetof(RaycastHit2D, m_Normal), 16u);
    EXPECT_EQ(offsetof(RaycastHit2D, m_Distance), 24u);
    EXPECT_EQ(offsetof(RaycastHit2D, m_Fraction), 28u);
    EXPECT_EQ(offsetof(RaycastHit2D, m_Collider), 32u);
    const managed::Image* image = managed::FindImage(kPhysics2DModuleAssembly);
    ASSERT_NE(image, nullptr);
    // Walks the classes of the whole assembly, so a class added later is audited without a change
    // here.
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

TEST_F(Physics2DApiTest, ScenesCompareByHandleAndWriteIt)
{
    PhysicsScene2D a;
    a.m_SceneHandle = 3;
    PhysicsScene2D b = a;
    EXPECT_TRUE(PhysicsScene2D::op_Equality(a, b));
    // The hash is the handle itself, so scenes that compare equal also hash alike.
    EXPECT_EQ(a.GetHashCode(), 3);
    EXPECT_EQ(managed::String::ToUTF8(a.ToString().Get()), "(3)");
}
} // namespace

namespace physics2dapitest
{
// The function it calls has internal linkage; this is its way out to other test sources. Both
// names lead to the same one-time setup, so the order of the test suites does not matter.
void EnsureEnvironment()
{
    EnsurePhysics2DApiEnvironment();
}
} // namespace physics2dapitest
