/*
 * Checks the 3D and 2D physics raycasters and the bindings through which they reach a physics
 * module. Many tests place planned hits in query doubles, cast from a pointer at a screen position
 * and compare the result list, while the doubles log the calls, masks, distances and arrays they
 * were given. Small physics classes with unfit signatures, registered under the names the bindings
 * look up, provoke the binding errors. The last fixture opens a physics world and lets the bound
 * queries hit real colliders.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"
#include "ScriptingApi/UI/Events/PhysicsRaycaster.h"
#include "ScriptingApi/UI/Tests/PhysicsQueryDoubles.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using uitest::QueryDoubles;
using uitest::QueryDoublesScope;
using namespace VeltoEngine::UIEvents;
using ManagedCamera = VeltoEngine::Camera;
using Vec3 = VeltoEngine::Vector3;

// Physics classes of the wrong shape, each in an assembly of its own.
struct WrongResultHit
{
    MANAGED_STRUCT(WrongResultHit)
    int32_t m_Collider = 0;
};

class WrongResultPhysics final : public managed::Object
{
    MANAGED_CLASS(WrongResultPhysics, managed::Object)
public:
    // The parameters are those the toolkit passes; only the result, a number in place of an array
    // of hits, makes the binding refuse it.
    static int32_t RaycastAll(VeltoEngine::Ray, float, int32_t) { return 0; }
};

struct LooseHit
{
    MANAGED_STRUCT(LooseHit)
    int32_t m_Collider = 0;
};

class LoosePhysics final : public managed::Object
{
    MANAGED_CLASS(LoosePhysics, managed::Object)
public:
    // The count it returns is what a reusing query should answer. It is refused because results is
    // declared as a plain object and not as an array of hits.
    static int32_t RaycastNonAlloc(VeltoEngine::Ray, managed::Object*, float, int32_t) { return 0; }
};

// Holds a collider field alone. Without a point, a normal and a distance, no result could be
// filled from it.
struct BareHit
{
    MANAGED_STRUCT(BareHit)
    int32_t m_Collider = 0;
};

class BareHitPhysics final : public managed::Object
{
    MANAGED_CLASS(BareHitPhysics, managed::Object)
public:
    // Both the parameters and the array result have the right form, so the check gets as far as
    // the element class, and that is what is refused.
    static managed::Ref<managed::Array<BareHit>> RaycastAll(VeltoEngine::Ray, float, int32_t) { return managed::NewArray<BareHit>(0); }
};

// All three assemblies describe a VeltoEngine.Physics and a VeltoEngine.RaycastHit. Separate
// assembly names keep those equal class names apart and let a test choose one wrong form at a
// time.
constexpr const char* kWrongResultAssembly = "VeltoEngine.UITests.WrongResultPhysics.dll";
constexpr const char* kLooseAssembly = "VeltoEngine.UITests.LoosePhysics.dll";
constexpr const char* kBareHitAssembly = "VeltoEngine.UITests.BareHitPhysics.dll";
} // namespace

void WrongResultHit::Describe(managed::ClassBuilder<WrongResultHit>& d)
{
    // The managed name given here is the one the bindings go by; the C++ name of the struct plays
    // no part in the lookup.
    d.Name("VeltoEngine", "RaycastHit", kWrongResultAssembly);
    d.Field("m_Collider", &WrongResultHit::m_Collider, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(WrongResultHit)

void WrongResultPhysics::Describe(managed::ClassBuilder<WrongResultPhysics>& d)
{
    d.Name("VeltoEngine", "Physics", kWrongResultAssembly);
    d.Method<&WrongResultPhysics::RaycastAll>("RaycastAll", managed::kMethodPublic | managed::kMethodStatic)
        .Params({"ray", "maxDistance", "layerMask"});
}
MANAGED_CLASS_DEFINE(WrongResultPhysics)

void LooseHit::Describe(managed::ClassBuilder<LooseHit>& d)
{
    d.Name("VeltoEngine", "RaycastHit", kLooseAssembly);
    d.Field("m_Collider", &LooseHit::m_Collider, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(LooseHit)

void LoosePhysics::Describe(managed::ClassBuilder<LoosePhysics>& d)
{
    d.Name("VeltoEngine", "Physics", kLooseAssembly);
    // Four parameters, with the array to fill in second place. The method name picks the slot it
    // is tried for, so it must stay RaycastNonAlloc for the parameter check to be reached.
    d.Method<&LoosePhysics::RaycastNonAlloc>("RaycastNonAlloc", managed::kMethodPublic | managed::kMethodStatic)
        .Params({"ray", "results", "maxDistance", "layerMask"});
}
MANAGED_CLASS_DEFINE(LoosePhysics)

void BareHit::Describe(managed::ClassBuilder<BareHit>& d)
{
    d.Name("VeltoEngine", "RaycastHit", kBareHitAssembly);
    d.Field("m_Collider", &BareHit::m_Collider, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(BareHit)

void BareHitPhysics::Describe(managed::ClassBuilder<BareHitPhysics>& d)
{
    d.Name("VeltoEngine", "Physics", kBareHitAssembly);
    d.Method<&BareHitPhysics::RaycastAll>("RaycastAll", managed::kMethodPublic | managed::kMethodStatic)
        .Params({"ray", "maxDistance", "layerMask"});
}
MANAGED_CLASS_DEFINE(BareHitPhysics)

namespace
{
// Loads the three assemblies on the first call and does nothing on later ones: a function's static
// is initialised once per process, so a repeated test run does not load the same names twice.
void LoadWrongPhysicsAssemblies()
{
    static const bool loaded = []
    {
        // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
        managed::LoadAssembly({kWrongResultAssembly, +[](managed::Image& image)
                               {
                                   image.Register<WrongResultHit>();
                                   image.Register<WrongResultPhysics>();
                               }});
        managed::LoadAssembly({kLooseAssembly, +[](managed::Image& image)
                               {
                                   image.Register<LooseHit>();
                                   image.Register<LoosePhysics>();
                               }});
        managed::LoadAssembly({kBareHitAssembly, +[](managed::Image& image)
                               {
                                   image.Register<BareHit>();
                                   image.Register<BareHitPhysics>();
                               }});
        return true;
    }();
    (void)loaded;
}

class RaycasterTest : public uitest::UIToolkitTest
{
protected:
    // A physics raycaster (2D when asked) on a camera at the origin looking
    // along +z, on the 1024 x 768 screen.
    template <class R = PhysicsRaycaster> Ref<R> MakeRaycaster(const char* name = "Eye")
    {
        // Kept so that a test can change the camera after the raycaster exists, or add a second
        // raycaster to its game object. Another call replaces it with the newer camera.
        m_Camera = &MakeCamera(name);
        return Shell<R>(&AddScript(m_Camera->GetGameObject(), R::StaticClass()));
    }
    Ref<PointerEventData> Pointer(float x, float y)
    {
        // Made without an event system: these tests give a raycaster nothing but a screen
        // position.
        Ref<PointerEventData> data = managed::New<PointerEventData>(nullptr);
        data->position = VeltoEngine::Vector2(x, y);
        return data;
    }
    // A planned hit on a new game object.
    uitest::QueryDoubleLog::Planned Hit(const char* name, float distance)
    {
        GameObject& gameObject = MakeGameObject(name);
        // The point lies the given distance along +z and the normal faces back towards the origin.
        // The object is named by the instance id of its transform, not by a pointer.
        return {distance, Vec3(0.0f, 0.0f, distance), Vec3(0.0f, 0.0f, -1.0f), gameObject.GetTransform().GetInstanceID()};
    }
    // Lists the object names in result order. An entry without a game object becomes "null" rather
    // than being skipped, so entries that were in the list beforehand still count in the
    // comparison.
    static std::vector<std::string> Names(const BaseRaycaster::ResultList& results)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < results.GetCount(); ++i)
        {
            const RaycastResult result = results.GetItem(i);
            names.push_back(result.m_GameObject ? managed::String::ToUTF8(result.m_GameObject->get_name().Get()).c_str() : "null");
        }
        return names;
    }

    ::Camera* m_Camera = nullptr;
};

TEST_F(RaycasterTest, TheRaycasterClassesDescribeEveryField)
{
    const managed::Class* classes[] = {PhysicsQueryBindings::StaticClass(), PhysicsQueryBindingsStatics::StaticClass(),
                                       PhysicsRaycaster::StaticClass(), Physics2DRaycaster::StaticClass()};
    for (const managed::Class* klass : classes)
    {
        core::string problems;
        // The audit writes its findings into problems, which is printed with the class name if the
        // check fails.
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
    const struct
    {
        const managed::Class* klass;
        const char* menu;
    } components[] = {{PhysicsRaycaster::StaticClass(), "Event/Physics Raycaster"},
                      {Physics2DRaycaster::StaticClass(), "Event/Physics 2D Raycaster"}};
    for (const auto& c : components)
    {
        SCOPED_TRACE(c.menu);
        const managed::CustomAttribute* menu = c.klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->text, c.menu);
        const managed::CustomAttribute* required = c.klass->FindAttribute(VeltoEngine::RequireComponent::StaticClass());
        ASSERT_NE(required, nullptr);
        EXPECT_STREQ(required->text, "VeltoEngine.Camera");
    }
}

TEST_F(RaycasterTest, ReusedHitsAreReportedNearerFirstWithNothingLeftFromAnEarlierFrame)
{
    // The allocating slot is filled too, so that taking the wrong branch shows up as a counted
    // call and not merely as missing hits.
    QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll, PhysicsQuerySlot::Raycast3DNonAlloc});
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    raycaster->set_maxRayIntersections(4);
    const uitest::QueryDoubleLog::Planned a = Hit("a", 5.0f), b = Hit("b", 2.0f), c = Hit("c", 7.0f);
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    // One entry from another raycaster is already in the list.
    results->Add(RaycastResult());
    QueryDoubles().hits = {a, b, c};
    raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    // The hits are appended after the entry already present, and sorting by distance covers only
    // the new ones: b at 2, a at 5, c at 7.
    EXPECT_EQ(Names(*results), (std::vector<std::string>{"null", "b", "a", "c"}));

    results->Clear();
    // Two hits now go into the array of 4 that held three before, so its third place is not
    // written by this query. Reading has to stop at the returned count, or an earlier hit would
    // turn up again.
    QueryDoubles().hits = {Hit("d", 9.0f), Hit("e", 3.0f)};
    raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    ASSERT_EQ(Names(*results), (std::vector<std::string>{"e", "d"}));
    const RaycastResult nearer = results->GetItem(0);
    EXPECT_EQ(nearer.module.Get(), raycaster.Get());
    EXPECT_EQ(nearer.distance, 3.0f);
    // The index follows the sorted order, not the order of the query: e was planned second but is
    // nearer, so it gets 0 and d gets 1.
    EXPECT_EQ(nearer.index, 0.0f);
    EXPECT_EQ(results->GetItem(1).index, 1.0f);
    EXPECT_EQ(nearer.worldPosition.z, 3.0f);
    EXPECT_EQ(nearer.worldNormal.z, -1.0f);
    EXPECT_EQ(nearer.screenPosition.x, 512.0f);
    EXPECT_EQ(nearer.screenPosition.y, 384.0f);
    // A 3D hit carries no sorting of its own, so these stay at zero.
    EXPECT_EQ(nearer.depth, 0);
    EXPECT_EQ(nearer.sortingLayer, 0);
    EXPECT_EQ(nearer.sortingOrder, 0);
    EXPECT_EQ(nearer.displayIndex, 0);
    EXPECT_EQ(QueryDoubles().allocatingCalls, 0);
    EXPECT_EQ(QueryDoubles().reusingCalls, 2);
}

TEST_F(RaycasterTest, TheReusedArrayIsMadeOnlyWhenItsSizeChangesAndZeroOrLessAllocates)
{
    QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll, PhysicsQuerySlot::Raycast3DNonAlloc});
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    QueryDoubles().hits = {Hit("a", 5.0f)};
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    // The rows run on one raycaster and build on each other. With 4, 4, 8, 8 an array is made at
    // the first and third step and reused at the second and fourth.
    const struct
    {
        int32_t maxRayIntersections;
        bool allocates;
        // For a reusing raycast: whether its array is a new one.
        bool newArray;
    } steps[] = {
        {4, false, true}, {4, false, false}, {8, false, true}, {8, false, false}, {0, true, false},
        // The fault: a negative value went to the reusing branch, whose
        // array of negative length raised on every raycast.
        {-2, true, false},
        // Back to the size of before, the reused array is made again: the
        // array the allocating query answered is not it.
        {8, false, true},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        raycaster->set_maxRayIntersections(s.maxRayIntersections);
        // The log runs on through all steps, so each step compares the increase and not the total.
        const int allocatingBefore = QueryDoubles().allocatingCalls;
        const int reusingBefore = QueryDoubles().reusingCalls;
        results->Clear();
        LogCapture log;
        // CallAndCatch answers the text of a raised managed exception, and an empty string when
        // there was none.
        EXPECT_EQ(uitest::CallAndCatch([&] { raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get()); }), "");
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(Names(*results), (std::vector<std::string>{"a"}));
        EXPECT_EQ(raycaster->get_maxRayIntersections(), s.maxRayIntersections);
        EXPECT_EQ(QueryDoubles().allocatingCalls - allocatingBefore, s.allocates ? 1 : 0);
        EXPECT_EQ(QueryDoubles().reusingCalls - reusingBefore, s.allocates ? 0 : 1);
        // An allocating step hands no array to the query, so there is nothing to compare. The last
        // logged array would belong to an earlier step.
        if (!s.allocates)
        {
            EXPECT_EQ(QueryDoubles().freshArrays.back(), s.newArray);
            EXPECT_EQ(QueryDoubles().arrayLengths.back(), s.maxRayIntersections);
        }
    }
}

TEST_F(RaycasterTest, AReusingQueryCountingMoreHitsThanFitIsReadOnlyAsFarAsTheArray)
{
    // Only the reusing slots are filled, so the results can come from no other query.
    QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DNonAlloc, PhysicsQuerySlot::RayIntersectionAll2DNonAlloc});
    QueryDoubles().hits = {Hit("a", 5.0f), Hit("b", 2.0f), Hit("c", 7.0f)};
    QueryDoubles().hits2D = QueryDoubles().hits;
    // Makes the doubles report more hits than they could store. Here 3 are planned for an array of
    // 2, and trusting the count would read past the end of the array.
    QueryDoubles().overstateCount = true;
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    Ref<Physics2DRaycaster> flat = Shell<Physics2DRaycaster>(&AddScript(m_Camera->GetGameObject(), Physics2DRaycaster::StaticClass()));
    raycaster->set_maxRayIntersections(2);
    flat->set_maxRayIntersections(2);
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    // Only a and b fit, in the order planned, and sorting then puts b at 2 before a at 5. The hit
    // c is lost although it was counted.
    EXPECT_EQ(Names(*results), (std::vector<std::string>{"b", "a"}));
    results->Clear();
    flat->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    // The same two hits, but the 2D raycaster does not sort by distance, so a stays in front.
    EXPECT_EQ(Names(*results), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RaycasterTest, TheRayLengthIsTheClipRangeAlongTheRayAndInfiniteForAFlatRay)
{
    QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll});
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    // With these planes the clip range is 101 - 1 = 100. For the unturned camera the central ray
    // runs straight along z, so its length is 100 / 1 = 100.
    m_Camera->SetNear(1.0f);
    m_Camera->SetFar(101.0f);
    // Turned by 120 degrees about (1, 1, 1), the camera looks along +x
    // exactly: the central ray has no depth component at all.
    const struct
    {
        Quaternionf rotation;
        float length;
    } cases[] = {{Quaternionf::identity(), 100.0f}, {Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), INFINITY}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        m_Camera->GetGameObject().GetTransform().SetRotation(c.rotation);
        VeltoEngine::Ray ray;
        int32_t display = 0;
        float length = 0.0f;
        // The pointer sits at the centre of the 1024 x 768 screen, which is what makes the ray the
        // central one and the expected lengths exact.
        ASSERT_TRUE(raycaster->ComputeRayAndDistance(Pointer(512.0f, 384.0f).Get(), ray, display, length));
        EXPECT_EQ(length, c.length);
        Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
        raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
        // Checks that the length computed above is also the one handed to the query, infinity
        // included.
        EXPECT_EQ(QueryDoubles().lastDistance, c.length);
    }
    // Outside the camera's pixels there is no ray.
    VeltoEngine::Ray ray;
    int32_t display = 0;
    float length = 0.0f;
    // The screen is 1024 wide, so x 1025 is beyond its right edge.
    EXPECT_FALSE(raycaster->ComputeRayAndDistance(Pointer(1025.0f, 10.0f).Get(), ray, display, length));
}

// A second display: positions at x 1024 and beyond lie on display 1.
class TwoDisplays final : public VeltoEngine::ScreenQueries
{
public:
    int32_t DisplayCount() override { return 2; }
    VeltoEngine::Vector3 RelativeMouseAt(VeltoEngine::Vector3 position) override
    {
        // The display index travels in z, and x is made relative to that display: 1100 becomes x
        // 76 on display 1, while 100 stays x 100 on display 0.
        return position.x >= 1024.0f ? Vec3(position.x - 1024.0f, position.y, 1.0f) : Vec3(position.x, position.y, 0.0f);
    }
};

TEST_F(RaycasterTest, APointerOnAnotherDisplayThanTheCamerasHasNoRay)
{
    TwoDisplays displays;
    // The override lasts until the end of the test. The displays object is declared before it and
    // therefore destroyed after it, so the seam does not point at a dead object.
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride screenQueriesSeam(&displays);
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    VeltoEngine::Ray ray;
    int32_t display = 0;
    float length = 0.0f;
    // The position lies on display 1 and the camera draws to display 0, so no ray may be made even
    // though x 76 would be within the camera's pixels.
    EXPECT_FALSE(raycaster->ComputeRayAndDistance(Pointer(1100.0f, 100.0f).Get(), ray, display, length));
    // Set to a value no display has, so the 0 checked below must have been written by the call.
    display = -1;
    EXPECT_TRUE(raycaster->ComputeRayAndDistance(Pointer(100.0f, 100.0f).Get(), ray, display, length));
    EXPECT_EQ(display, 0);
}

TEST_F(RaycasterTest, WithoutACameraTheMaskIsEveryLayerAndNothingIsHit)
{
    QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll});
    // A hit is planned, so an empty result list shows that no query was made, not that there was
    // nothing to find.
    QueryDoubles().hits = {Hit("a", 5.0f)};
    GameObject& bare = MakeUIObject("bare");
    Ref<PhysicsRaycaster> raycaster = Shell<PhysicsRaycaster>(&AddScript(bare, PhysicsRaycaster::StaticClass()));
    // A precondition of the test: with no main camera present, nothing can stand in for the camera
    // the raycaster lacks.
    ASSERT_FALSE(ManagedCamera::get_main());
    EXPECT_FALSE(raycaster->get_eventCamera());
    // As a signed number, -1 has all 32 bits set, one for each layer.
    EXPECT_EQ(raycaster->get_finalEventMask(), -1);
    EXPECT_EQ(raycaster->get_depth(), 0xFFFFFF);
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    EXPECT_EQ(results->GetCount(), 0);
    EXPECT_EQ(QueryDoubles().allocatingCalls, 0);
}

TEST_F(RaycasterTest, TheQueryMaskIsTheCamerasCullingMaskWithinTheEventMask)
{
    QueryDoublesScope doubles({PhysicsQuerySlot::Raycast3DAll});
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    // Leaves out layer 3 and draws the other layers.
    m_Camera->SetCullingMask(~(1u << 3));
    m_Camera->SetDepth(2.7f);
    EXPECT_EQ(raycaster->get_eventCamera().Get(), Shell<ManagedCamera>(m_Camera).Get());
    // The camera's depth of 2.7 is cut down to a whole number, not rounded to 3.
    EXPECT_EQ(raycaster->get_depth(), 2);
    EXPECT_EQ(VeltoEngine::LayerMask::op_ImplicitToInt(raycaster->get_eventMask()), -1);
    EXPECT_EQ(raycaster->get_finalEventMask(), ~(1 << 3));
    raycaster->set_eventMask(VeltoEngine::LayerMask::op_ImplicitFromInt((1 << 3) | (1 << 5)));
    // Layers 3 and 5 are asked for, but the camera does not draw layer 3, so only layer 5 is in
    // both masks.
    EXPECT_EQ(raycaster->get_finalEventMask(), 1 << 5);
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    // The query has to receive the combined mask and not the event mask alone, or it would report
    // hits on objects the camera does not show.
    EXPECT_EQ(QueryDoubles().lastMask, 1 << 5);
}

TEST_F(RaycasterTest, ARaycasterEnabledAgainIsListedOnce)
{
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    // Counts how often this raycaster occurs in the list, where a plain search would miss a double
    // entry. The list is fetched anew on each call, so it reflects the latest change.
    auto listed = [&]
    {
        int count = 0;
        Ref<RaycasterManager::RaycasterList> list = RaycasterManager::GetRaycasters();
        for (int32_t i = 0; i < list->GetCount(); ++i)
            count += list->GetItem(i).Get() == raycaster.Get() ? 1 : 0;
        return count;
    };
    const struct
    {
        // The last row enables a raycaster that is already enabled, which must not list it a
        // second time.
        bool enabled;
        int listed;
    } steps[] = {{true, 1}, {false, 0}, {true, 1}, {true, 1}};
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        raycaster->set_enabled(s.enabled);
        EXPECT_EQ(listed(), s.listed);
    }
}

TEST_F(RaycasterTest, TwoDHitsKeepTheQueryOrderAndTheSortingOfTheirSpriteRenderer)
{
    QueryDoublesScope doubles({PhysicsQuerySlot::RayIntersectionAll2D, PhysicsQuerySlot::RayIntersectionAll2DNonAlloc});
    Ref<Physics2DRaycaster> raycaster = MakeRaycaster<Physics2DRaycaster>();
    // The planned 2D distances are 0, so the reported ones can come only from the camera's
    // position. From z -10 to (6, 8, 0) the way is the square root of 36 + 64 + 100, about 14.14,
    // and to the origin it is 10.
    m_Camera->GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    uitest::QueryDoubleLog::Planned far = Hit("plain", 0.0f);
    far.point = Vec3(6.0f, 8.0f, 0.0f);
    far.normal = Vec3(0.0f, 1.0f, 0.0f);
    GameObject& spriteObject = MakeGameObject("sprite");
    const uitest::QueryDoubleLog::Planned nearer = {0.0f, Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f),
                                                    spriteObject.GetTransform().GetInstanceID()};
    // The farther hit is planned first and must also be reported first, since 2D hits are left in
    // the order of the query.
    QueryDoubles().hits2D = {far, nearer};
    // The nearer object's sprite renderer, on the sorting layer "Front" (id
    // 22), order 3.
    Object* savedTags = GetManagerFromSlot(kTagManagerSlot);
    TagManager* tags = CreateObjectFromCode<TagManager>();
    SetManagerInSlot(kTagManagerSlot, tags);
    dynamic_array<TagManager::SortingLayerEntry> layers(kMemTempAlloc);
    layers.push_back({"Default", 0});
    layers.push_back({"Front", 22});
    tags->SetSortingLayers(layers);
    auto* spriteRenderer =
        static_cast<::SpriteRenderer*>(AddComponentInternal(spriteObject, TypeOf<::SpriteRenderer>(), nullptr, nullptr));
    ASSERT_NE(spriteRenderer, nullptr);
    // The renderer is given the layer's place in the list, 1, but the result is expected to carry
    // the layer's id, 22. The two numbers differ so that a mix-up would be seen.
    spriteRenderer->SetSortingLayer(1);
    spriteRenderer->SetSortingOrder(3);
    // The value 0 takes the allocating query and 4 the reusing one, which is why one call of each
    // kind is expected at the end.
    for (int32_t max : {0, 4})
    {
        SCOPED_TRACE(max);
        raycaster->set_maxRayIntersections(max);
        Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
        raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
        ASSERT_EQ(Names(*results), (std::vector<std::string>{"plain", "sprite"}));
        const RaycastResult plain = results->GetItem(0);
        EXPECT_FLOAT_EQ(plain.distance, std::sqrt(36.0f + 64.0f + 100.0f));
        EXPECT_EQ(plain.worldPosition.x, 6.0f);
        EXPECT_EQ(plain.worldPosition.z, 0.0f);
        EXPECT_EQ(plain.worldNormal.y, 1.0f);
        // This object has no sprite renderer, so its sorting values must be zero and not those of
        // the sprite in the next result.
        EXPECT_EQ(plain.sortingLayer, 0);
        EXPECT_EQ(plain.sortingOrder, 0);
        EXPECT_EQ(plain.depth, 0);
        const RaycastResult sprite = results->GetItem(1);
        EXPECT_FLOAT_EQ(sprite.distance, 10.0f);
        EXPECT_EQ(sprite.sortingLayer, 22);
        EXPECT_EQ(sprite.sortingOrder, 3);
        EXPECT_EQ(sprite.index, 1.0f);
    }
    // The saved manager returns to the slot before the temporary one is destroyed, so the slot
    // does not refer to a destroyed object.
    SetManagerInSlot(kTagManagerSlot, savedTags);
    DestroyObjectChecked(tags);
    EXPECT_EQ(QueryDoubles().allocatingCalls, 1);
    EXPECT_EQ(QueryDoubles().reusingCalls, 1);
}

TEST_F(RaycasterTest, AnEmptySlotReportsNothing)
{
    // No slot is named, so neither raycaster has a query to call and the planned hit cannot reach
    // the results.
    QueryDoublesScope doubles({});
    QueryDoubles().hits = {Hit("a", 5.0f)};
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    Ref<Physics2DRaycaster> flat = Shell<Physics2DRaycaster>(&AddScript(m_Camera->GetGameObject(), Physics2DRaycaster::StaticClass()));
    Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
    LogCapture log;
    // Runs both branches, allocating with 0 and reusing with 4, since each looks for a slot of its
    // own.
    for (int32_t max : {0, 4})
    {
        raycaster->set_maxRayIntersections(max);
        flat->set_maxRayIntersections(max);
        raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
        flat->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
    }
    EXPECT_EQ(results->GetCount(), 0);
    // A physics module that is not there is an ordinary condition, so nothing may be logged about
    // it.
    EXPECT_TRUE(log.Entries().empty());
}

// ---- the bindings ----

TEST_F(RaycasterTest, ThePhysicsModuleFillsTheThreeDSlotsAndNoTwoDModuleLeavesTheOthersEmpty)
{
    LogCapture log;
    // Without arguments the bindings look for the physics modules by their usual names; the second
    // object is given names under which no assembly is loaded.
    Ref<PhysicsQueryBindings> bound = managed::New<PhysicsQueryBindings>();
    Ref<PhysicsQueryBindings> none =
        managed::New<PhysicsQueryBindings>("VeltoEngine.UITests.NoPhysics.dll", "VeltoEngine.UITests.NoPhysics2D.dll");
    // A null name marks a slot that must stay empty. The three 2D slots are such, while the 3D
    // ones must hold the named methods of VeltoEngine.Physics.
    const struct
    {
        PhysicsQuerySlot slot;
        const char* name;
    } slots[] = {
        {PhysicsQuerySlot::Raycast3D, "Raycast"},
        {PhysicsQuerySlot::Raycast3DAll, "RaycastAll"},
        {PhysicsQuerySlot::Raycast2D, nullptr},
        {PhysicsQuerySlot::RayIntersectionAll2D, nullptr},
        {PhysicsQuerySlot::RayIntersectionAll2DNonAlloc, nullptr},
        {PhysicsQuerySlot::Raycast3DNonAlloc, "RaycastNonAlloc"},
    };
    const managed::Class* physics = VeltoEngine::Physics::StaticClass();
    for (const auto& s : slots)
    {
        SCOPED_TRACE(static_cast<int>(s.slot));
        EXPECT_FALSE(none->HasSlot(s.slot));
        // Stops the test on a mismatch, because the lines after it use the slot's method without a
        // null check.
        ASSERT_EQ(bound->HasSlot(s.slot), s.name != nullptr);
        if (s.name == nullptr)
            continue;
        const managed::Method* method = bound->GetSlot(s.slot);
        EXPECT_EQ(method->GetClass(), physics);
        EXPECT_STREQ(method->GetName(), s.name);
        // The hit class is the same for all three 3D slots, whether the query returns a single
        // hit, a new array or a count.
        EXPECT_EQ(bound->GetHitClass(s.slot), VeltoEngine::RaycastHit::StaticClass());
    }
    EXPECT_TRUE(log.Entries().empty());
    // Two requests must give the same object, so the lookup of the queries is shared.
    EXPECT_EQ(PhysicsQueryBindings::get_instance().Get(), PhysicsQueryBindings::get_instance().Get());
}

TEST_F(RaycasterTest, AQueryOfAnotherShapeIsAnInvalidCastAtConstruction)
{
    // Has to come before the bindings are made: a name with no loaded assembly would leave the
    // slots empty without any error.
    LoadWrongPhysicsAssemblies();
    // One row for each check made at binding: the class of the result, the classes of the
    // parameters and the fields of the hit record.
    const struct
    {
        const char* assembly;
        std::string error;
    } cases[] = {
        {kWrongResultAssembly,
         "System.InvalidCastException: The physics query VeltoEngine.Physics.RaycastAll cannot be bound: it answers another class than the "
         "toolkit reads."},
        {kLooseAssembly, "System.InvalidCastException: The physics query VeltoEngine.Physics.RaycastNonAlloc cannot be bound: it takes other "
                         "parameter classes than the toolkit passes."},
        {kBareHitAssembly, "System.InvalidCastException: The physics query VeltoEngine.Physics.RaycastAll cannot be bound: its hit record "
                           "lacks the point, normal, distance or collider the toolkit reads."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.assembly);
        // The 2D name belongs to no loaded assembly, so an error raised here can come only from
        // the 3D module under test.
        EXPECT_EQ(uitest::CallAndCatch([&] { managed::New<PhysicsQueryBindings>(c.assembly, "VeltoEngine.UITests.NoPhysics2D.dll"); }),
                  c.error);
    }
    // A double is checked the same way.
    Ref<PhysicsQueryBindings> bindings =
        managed::New<PhysicsQueryBindings>("VeltoEngine.UITests.NoPhysics.dll", "VeltoEngine.UITests.NoPhysics2D.dll");
    uitest::EnsurePhysicsQueryDoubles();
    const managed::Method* all = uitest::PhysicsQueryDoubles::StaticClass()->FindMethod("RaycastAll");
    // The double's RaycastAll is written for a 3D query and is offered to a 2D slot, whose
    // parameters differ. The error names the class of the double and not VeltoEngine.Physics.
    EXPECT_EQ(uitest::CallAndCatch([&] { bindings->SetSlotForTests(PhysicsQuerySlot::Raycast2D, all); }),
              "System.InvalidCastException: The physics query VeltoEngine.UITests.PhysicsQueryDoubles.RaycastAll cannot be bound: it is not a "
              "static query of the parameters the toolkit passes.");
    // The check comes before the slot is written, so a refused method leaves it empty.
    EXPECT_FALSE(bindings->HasSlot(PhysicsQuerySlot::Raycast2D));
}

// Adds a physics world to the raycaster tests. It is opened after the base set-up and closed
// before the base tear-down, so it lives only while the base fixture's surroundings exist.
class PhysicsRaycasterWorldTest : public RaycasterTest
{
protected:
    void SetUp() override
    {
        RaycasterTest::SetUp();
        m_World = std::make_unique<uitest::PhysicsWorldScope>();
    }
    void TearDown() override
    {
        // Closed by hand here, because the destructor of the member would run only after the base
        // tear-down.
        m_World.reset();
        RaycasterTest::TearDown();
    }
    std::unique_ptr<uitest::PhysicsWorldScope> m_World;
};

TEST_F(PhysicsRaycasterWorldTest, TheBoundQueriesReachTheCollidersOfThePhysicsModule)
{
    // The box has an edge of 1 and its centre at z 5, so the face towards the origin lies at 5 -
    // 0.5 = 4.5. That is the distance and the depth expected below.
    GameObject& box = m_World->MakeBox("box", Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
    Ref<PhysicsQueryBindings> bindings = PhysicsQueryBindings::get_instance();
    const VeltoEngine::Ray ray(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
    VeltoEngine::RaycastHit nearest;
    ASSERT_TRUE(bindings->Raycast3D(ray, &nearest, 100.0f, -1));
    EXPECT_FLOAT_EQ(nearest.get_distance(), 4.5f);
    Ref<managed::ArrayBase> all = bindings->Raycast3DAll(ray, 100.0f, -1);
    ASSERT_EQ(all->GetLength(), 1);
    // The element is read through its class and its address, so the reader needs no C++ type for
    // the module's hit record.
    const VeltoEngine::UIEvents::PhysicsHit read =
        PhysicsQueryBindings::ReadHit(bindings->GetHitClass(PhysicsQuerySlot::Raycast3DAll), all->GetElementAddress(0));
    EXPECT_FLOAT_EQ(read.distance, 4.5f);
    EXPECT_FLOAT_EQ(read.point.z, 4.5f);
    EXPECT_FLOAT_EQ(read.normal.z, -1.0f);
    // Compares identity: the object found through the collider must be the same managed object as
    // the one the box already has.
    EXPECT_EQ(PhysicsQueryBindings::ReadHitGameObject(bindings->GetHitClass(PhysicsQuerySlot::Raycast3DAll), all->GetElementAddress(0)).Get(),
              Shell<VeltoEngine::GameObject>(&box).Get());
    // The array has room for 2 but only one box is in the way, so the returned count must be 1 and
    // not the length of the array.
    Ref<managed::ArrayBase> into = managed::ArrayBase::Create(bindings->GetHitClass(PhysicsQuerySlot::Raycast3DNonAlloc), 2);
    EXPECT_EQ(bindings->Raycast3DNonAlloc(ray, into.Get(), 100.0f, -1), 1);
}

TEST_F(PhysicsRaycasterWorldTest, ALayerOutsideTheCamerasCullingMaskIsNeverHit)
{
    // The last argument puts the box on layer 3, the one the cases shut out.
    GameObject& box = m_World->MakeBox("box", Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f), 3);
    Ref<PhysicsRaycaster> raycaster = MakeRaycaster();
    // The first four rows try each culling mask with the allocating query (0) and the reusing one
    // (2). The fifth lets the camera draw the layer but takes it out of the event mask, which must
    // hide the box just as well.
    const struct
    {
        uint32_t cullingMask;
        int32_t eventMask;
        int32_t maxRayIntersections;
        bool hit;
    } cases[] = {
        {~0u, -1, 0, true},   {~0u, -1, 2, true}, {~(1u << 3), -1, 0, false}, {~(1u << 3), -1, 2, false},
        {~0u, ~(1 << 3), 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cullingMask << " " << c.eventMask << " " << c.maxRayIntersections);
        m_Camera->SetCullingMask(c.cullingMask);
        raycaster->set_eventMask(VeltoEngine::LayerMask::op_ImplicitFromInt(c.eventMask));
        raycaster->set_maxRayIntersections(c.maxRayIntersections);
        Ref<BaseRaycaster::ResultList> results = managed::New<BaseRaycaster::ResultList>();
        raycaster->Raycast(Pointer(512.0f, 384.0f).Get(), results.Get());
        ASSERT_EQ(results->GetCount(), c.hit ? 1 : 0);
        if (!c.hit)
            continue;
        const RaycastResult result = results->GetItem(0);
        EXPECT_EQ(result.m_GameObject.Get(), Shell<VeltoEngine::GameObject>(&box).Get());
        // The camera's ray starts on its near plane.
        EXPECT_NEAR(result.distance, 4.5f - 0.3f, 1e-4f);
        // The point is in world space, so the start of the ray does not shift it and it remains at
        // 4.5.
        EXPECT_NEAR(result.worldPosition.z, 4.5f, 1e-4f);
        EXPECT_NEAR(result.worldNormal.z, -1.0f, 1e-4f);
    }
}
} // namespace
