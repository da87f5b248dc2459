/*
 * Drives the managed rect offset, animation curve, gradient and culling group classes, which hold
 * a native record or object by address in m_Ptr, and checks their values, who frees the memory,
 * and what is raised once that pointer is zero. Ownership is measured by comparing a memory
 * label's allocation count before and after. CurvesApiTest supplies the helpers and
 * CullingGroupApiTest extends it for groups. The event tests share s_Heard and s_GroupUnderTest
 * with their handlers, so a test clears the first before listening and drops the second at its
 * end.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/CullingGroup/CullingGroup.bindings.h"
#include "Runtime/Camera/CullingGroup/CullingGroup.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Scripting/AnimationCurve.bindings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "ScriptingApi/Core/CullingGroup.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/RectOffset.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using apitest::CallAndCatch;

class CurvesApiTest : public apitest::ScriptingApiTest
{
protected:
    // Keeps the order of the braces, so a test can hand over unsorted keys and see whether the
    // curve sorts them.
    static Ref<ve::AnimationCurve::KeyArray> Keys(std::initializer_list<ve::Keyframe> keys)
    {
        Ref<ve::AnimationCurve::KeyArray> array = ve::AnimationCurve::KeyArray::Create(static_cast<int32_t>(keys.size()));
        int32_t i = 0;
        for (const ve::Keyframe& key : keys)
            (*array)[i++] = key;
        return array;
    }
    // Reads the times back through get_keys and leaves them in the order returned, so a wrong
    // order shows up in the comparison.
    static std::vector<float> Times(ve::AnimationCurve& curve)
    {
        std::vector<float> times;
        Ref<ve::AnimationCurve::KeyArray> keys = curve.get_keys();
        for (int32_t i = 0; i < keys->GetLength(); ++i)
            times.push_back((*keys)[i].get_time());
        return times;
    }
    // The exception kind and, for an argument-null exception, its parameter.
    static std::string Raised(const std::function<void()>& call)
    {
        // Unlike CallAndCatch, whose text includes the message, this gives the class name alone.
        // The parameter name tells a refused receiver, "System.ArgumentNullException _velto_self",
        // from a refused argument. Other C++ exceptions pass through.
        try
        {
            call();
        }
        catch (const managed::ManagedException& e)
        {
            managed::Exception* exception = e.GetException().Get();
            std::string text = exception->GetClass()->GetFullName().c_str();
            if (auto* argumentNull = dynamic_cast<managed::ArgumentNullException*>(exception))
                text += std::string(" ") + managed::String::ToUTF8(argumentNull->GetParamName().Get()).c_str();
            return text;
        }
        // Empty means that the call returned without raising.
        return "";
    }
};

TEST_F(CurvesApiTest, ARectOffsetReadsItsRecordAndFreesItOnce)
{
    Ref<ve::RectOffset> offset = ve::RectOffset::Create();
    ASSERT_NE(offset->m_Ptr, 0);
    // The OR of the four sides is 0 just when each of them is 0.
    EXPECT_EQ(offset->get_left() | offset->get_right() | offset->get_top() | offset->get_bottom(), 0);
    // The record is four ints in the order left, right, top, bottom. Writing 2, 3, 4, 5 straight
    // into it shows that the getters read native memory and keep no copy; horizontal is then 2 + 3
    // = 5 and vertical 4 + 5 = 9.
    int32_t* record = reinterpret_cast<int32_t*>(offset->m_Ptr);
    record[0] = 2;
    record[1] = 3;
    record[2] = 4;
    record[3] = 5;
    EXPECT_EQ(offset->get_left(), 2);
    EXPECT_EQ(offset->get_right(), 3);
    EXPECT_EQ(offset->get_top(), 4);
    EXPECT_EQ(offset->get_bottom(), 5);
    EXPECT_EQ(offset->get_horizontal(), 5);
    EXPECT_EQ(offset->get_vertical(), 9);
    offset->Destroy();
    // The first call must have zeroed m_Ptr, or this one would free the record again. Destroying
    // twice is allowed, while reading after it raises.
    offset->Destroy();
    EXPECT_EQ(offset->m_Ptr, 0);
    EXPECT_EQ(Raised([&] { offset->get_horizontal(); }), "System.ArgumentNullException _velto_self");
}

TEST_F(CurvesApiTest, ARectOffsetGrowsAndShrinksRectanglesByItsSides)
{
    Ref<ve::RectOffset> offset = ve::RectOffset::Create();
    EXPECT_EQ(offset->get_horizontal(), 0);
    EXPECT_EQ(offset->get_vertical(), 0);
    int32_t* record = reinterpret_cast<int32_t*>(offset->m_Ptr);
    record[0] = 2;
    record[1] = 3;
    record[2] = 4;
    record[3] = 5;
    const ve::Rect rect(10.0f, 20.0f, 100.0f, 50.0f);
    const auto edges = [](const ve::Rect& r) { return std::vector<float>{r.get_x(), r.get_y(), r.get_width(), r.get_height()}; };
    // Add moves the corner out by left and top and grows the size by both sides: x 10 - 2 = 8, y
    // 20 - 4 = 16, width 100 + 5 = 105, height 50 + 9 = 59. Remove does the reverse and gives 12,
    // 24, 95 and 41. These whole numbers are exact as floats, so plain equality will do.
    EXPECT_EQ(edges(offset->Add(rect)), (std::vector<float>{8.0f, 16.0f, 105.0f, 59.0f}));
    EXPECT_EQ(edges(offset->Remove(rect)), (std::vector<float>{12.0f, 24.0f, 95.0f, 41.0f}));
    EXPECT_EQ(managed::String::ToUTF8(offset->ToString().Get()), "RectOffset (l:2 r:3 t:4 b:5)");
    offset->Destroy();
    EXPECT_EQ(Raised([&] { offset->Add(rect); }), "System.ArgumentNullException _velto_self");
    EXPECT_EQ(Raised([&] { offset->Remove(rect); }), "System.ArgumentNullException _velto_self");
}

TEST_F(CurvesApiTest, ACollectedOwningRectOffsetFreesItsRecordAndAStylesNever)
{
    // The count is taken first, so the checks hold whatever else is already allocated under this
    // label.
    const int64_t before = GetLabelAllocationCount(kMemDefault);
    {
        Ref<ve::RectOffset> owning = ve::RectOffset::Create();
        EXPECT_EQ(GetLabelAllocationCount(kMemDefault), before + 1);
    }
    managed::RunPendingFinalizers();
    EXPECT_EQ(GetLabelAllocationCount(kMemDefault), before) << "the finalizer freed the record";

    // A style's offset points into the style's record, which it leaves alone.
    int32_t styleRecord[4] = {1, 2, 3, 4};
    Ref<ve::RectOffset> style = ve::RectOffset::Create();
    {
        // The view's record is an array on the stack, so freeing it would be an error in itself.
        // Its sides are 1, 2, 3, 4, which makes horizontal 1 + 2 = 3.
        Ref<ve::RectOffset> view = ve::RectOffset::CreateForStyle(style.Get(), reinterpret_cast<intptr_t>(styleRecord));
        EXPECT_EQ(view->get_bottom(), 4);
        EXPECT_EQ(view->get_horizontal(), 3);
    }
    managed::RunPendingFinalizers();
    // The owning offset called style is still referenced here, which accounts for the one
    // allocation above the starting count.
    EXPECT_EQ(GetLabelAllocationCount(kMemDefault), before + 1) << "only the style stand-in's own record is held";
    EXPECT_EQ(styleRecord[0], 1);
}

TEST_F(CurvesApiTest, KeysComeBackSortedAndEmptyCurvesHaveNone)
{
    // The times go in as 3, 1, 2 and must come out as 1, 2, 3.
    Ref<ve::AnimationCurve> curve = ve::AnimationCurve::Create(Keys({{3, 30}, {1, 10}, {2, 20}}).Get());
    EXPECT_EQ(Times(*curve), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(curve->get_length(), 3);

    // An empty curve can be made in two ways: Construct on a bare object, or Create with a null
    // key array. Both must leave a usable native curve behind, since the getters raise on a zero
    // pointer.
    Ref<ve::AnimationCurve> made = managed::New<ve::AnimationCurve>();
    made->Construct();
    Ref<ve::AnimationCurve> fromNull = ve::AnimationCurve::Create(nullptr);
    for (ve::AnimationCurve* empty : {made.Get(), fromNull.Get()})
    {
        EXPECT_EQ(empty->get_length(), 0);
        EXPECT_EQ(empty->get_keys()->GetLength(), 0);
    }
    // Null keys count as an empty array: the three keys are removed and nothing is raised.
    curve->set_keys(nullptr);
    EXPECT_EQ(curve->get_length(), 0);

    // The managed key's constructor sets weights 0, not the engine's 1/3.
    curve->set_keys(Keys({ve::Keyframe(1, 2)}).Get());
    const ve::Keyframe back = (*curve->get_keys())[0];
    EXPECT_EQ(back.get_time(), 1.0f);
    EXPECT_EQ(back.get_value(), 2.0f);
    EXPECT_EQ(back.get_inTangent(), 0.0f);
    EXPECT_EQ(back.get_outTangent(), 0.0f);
    EXPECT_EQ(back.get_weightedMode(), 0);
    EXPECT_EQ(back.get_inWeight(), 0.0f);
    EXPECT_EQ(back.get_outWeight(), 0.0f);
}

TEST_F(CurvesApiTest, EvaluationClampsOutsideTheKeys)
{
    Ref<ve::AnimationCurve> curve = ve::AnimationCurve::Create(Keys({{0, 0}, {1, 1}}).Get());
    // Keys made from time and value have tangents of 0, so halfway between them the cubic gives 3
    // * 0.25 - 2 * 0.125 = 0.5. Time -1 takes the first key's value, 0, and time 2 the last key's,
    // 1.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& [time, value] : cases)
        EXPECT_FLOAT_EQ(curve->Evaluate(time), value) << time;
}

TEST_F(CurvesApiTest, CurvesOfTheSameKeysAreEqualWithDifferentHashes)
{
    Ref<ve::AnimationCurve> a = ve::AnimationCurve::Create(Keys({{0, 0}, {1, 1}}).Get());
    // The same keys in the opposite order: the curve sorts them when it is made, so the two
    // compare equal.
    Ref<ve::AnimationCurve> b = ve::AnimationCurve::Create(Keys({{1, 1}, {0, 0}}).Get());
    EXPECT_TRUE(a->Equals(b.Get()));
    EXPECT_TRUE(a->EqualsCurve(b.Get()));
    // Equal keys with different hashes mean that the hash is not computed from the keys, so equal
    // curves can't be expected to find each other in a hashed collection.
    EXPECT_NE(a->GetHashCode(), b->GetHashCode());
    EXPECT_TRUE(a->Equals(a.Get()));

    Ref<ve::AnimationCurve> other = ve::AnimationCurve::Create(Keys({{0, 0}, {1, 2}}).Get());
    EXPECT_FALSE(a->Equals(other.Get()));
    Ref<ve::Gradient> gradient = ve::Gradient::Create();
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->EqualsCurve(nullptr));
    // A gradient also holds a native address in m_Ptr, so Equals has to check the class before it
    // compares what the pointers lead to. Another class is simply unequal and raises nothing.
    EXPECT_FALSE(a->Equals(gradient.Get()));
    EXPECT_FALSE(a->Equals(managed::String::Create("curve").Get()));
}

TEST_F(CurvesApiTest, KeysWithoutTheManagedKeyClassRaise)
{
    Ref<ve::AnimationCurve> curve = ve::AnimationCurve::Create(Keys({{0, 0}}).Get());
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The record is shared by the whole process, so the class handle is saved and put back before
    // the assertion. CallAndCatch takes the managed exception, so the restoring line is reached
    // even though get_keys raises.
    ScriptingClass keyframe = core.keyframe;
    core.keyframe = nullptr;
    const std::string raised = CallAndCatch([&] { curve->get_keys(); });
    core.keyframe = keyframe;
    EXPECT_EQ(raised, "System.ArgumentException: Cannot unmarshal. No scripting class type for element!");
}

// Every call that takes its receiver's m_Ptr refuses a null receiver and a
// zero pointer before it does anything.
TEST_F(CurvesApiTest, EveryCallOnAPointerHolderChecksItsSelf)
{
    Ref<ve::AnimationCurve> curve = ve::AnimationCurve::Create(Keys({{0, 5}}).Get());
    Ref<ve::Gradient> gradient = ve::Gradient::Create();
    // Made without a native group, so its m_Ptr is already zero and needs no saving.
    Ref<ve::CullingGroup> group = managed::New<ve::CullingGroup>();
    // The addresses are kept because clearing m_Ptr would otherwise lose the native objects, and
    // with them the means to free them.
    const intptr_t curvePtr = curve->m_Ptr;
    const intptr_t gradientPtr = gradient->m_Ptr;
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // The lambdas capture by reference and run after the pointers are cleared. The two comparisons
    // get a valid other object, so what they raise can come from the receiver alone.
    const Case cases[] = {
        {"Evaluate", [&] { curve->Evaluate(0); }},
        {"get_length", [&] { curve->get_length(); }},
        {"get_keys", [&] { curve->get_keys(); }},
        {"set_keys", [&] { curve->set_keys(nullptr); }},
        {"Internal_Equals", [&] { curve->EqualsCurve(ve::AnimationCurve::Create(nullptr).Get()); }},
        {"Gradient.Internal_Equals", [&] { gradient->EqualsGradient(ve::Gradient::Create().Get()); }},
        {"CullingGroup.Dispose", [&] { group->Dispose(); }},
    };
    curve->m_Ptr = 0;
    gradient->m_Ptr = 0;
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), "System.ArgumentNullException _velto_self") << c.name;
    // Put back so that the wrappers own their native objects again when they are finalized.
    curve->m_Ptr = curvePtr;
    gradient->m_Ptr = gradientPtr;
    // set_keys(nullptr) was among the refused calls and would have emptied the curve had it gone
    // through. One key with value 5 shows that the check came before the work.
    EXPECT_EQ(curve->get_length(), 1) << "nothing changed";
    EXPECT_EQ(curve->Evaluate(0), 5.0f);

    // The native calls with a null receiver.
    EXPECT_EQ(Raised([] { CullingGroup_FinalizerFailure(nullptr); }), "System.ArgumentNullException _velto_self");
    EXPECT_EQ(Raised([] { CullingGroup_DisposeInternal(nullptr); }), "System.ArgumentNullException _velto_self");
    // Destroying no curve takes no receiver and does nothing.
    AnimationCurve_Internal_Destroy(0);
}

TEST_F(CurvesApiTest, GradientsCompareTheirKeysAndAreFreedOnceByCollection)
{
    Ref<ve::Gradient> a = ve::Gradient::Create();
    Ref<ve::Gradient> b = ve::Gradient::Create();
    EXPECT_TRUE(a->Equals(b.Get()));
    EXPECT_TRUE(a->EqualsGradient(b.Get()));
    EXPECT_NE(a->GetHashCode(), b->GetHashCode());
    const Gradient::AlphaKey half[] = {{0.5f, 0.0f}, {0.5f, 1.0f}};
    // Changes the native gradient directly, past the managed class, so Equals must look at the
    // native keys to notice the difference.
    reinterpret_cast<Gradient*>(b->m_Ptr)->SetAlphaKeys(half, 2);
    EXPECT_FALSE(a->Equals(b.Get()));
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(ve::AnimationCurve::Create(nullptr).Get()));

    const int64_t before = GetLabelAllocationCount(kMemDefault);
    {
        Ref<ve::Gradient> collected = ve::Gradient::Create();
        EXPECT_EQ(GetLabelAllocationCount(kMemDefault), before + 1);
    }
    // Dropping the last reference on the main thread finalizes at once, so the count is back
    // before RunPendingFinalizers is called. The call after it shows that nothing is freed a
    // second time.
    EXPECT_EQ(GetLabelAllocationCount(kMemDefault), before) << "the finalizer freed the native gradient";
    managed::RunPendingFinalizers();
    EXPECT_EQ(GetLabelAllocationCount(kMemDefault), before);
}

class CullingGroupApiTest : public CurvesApiTest
{
protected:
    // A managed group holding a native group of the culling module (made
    // under "Culling"; its release frees that memory again).
    static Ref<ve::CullingGroup> MakeGroup(CullingGroup* native = NewCullingGroup())
    {
        Ref<ve::CullingGroup> group = managed::New<ve::CullingGroup>();
        group->m_Ptr = reinterpret_cast<intptr_t>(native);
        return group;
    }
    // One live native group adds one to this count, so tests compare it with the value they read
    // at their start.
    static int64_t LiveGroupMemory() { return GetLabelAllocationCount(kMemCulling); }
    static constexpr const char* kNotDisposed =
        "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.";
};

TEST_F(CullingGroupApiTest, DisposeReleasesOnceAndAnUndisposedGroupIsReportedByItsFinalizer)
{
    const int64_t before = LiveGroupMemory();
    apitest::LoggedMessages log;
    {
        Ref<ve::CullingGroup> group = MakeGroup();
        ASSERT_EQ(LiveGroupMemory(), before + 1);
        group->Dispose();
        EXPECT_EQ(group->m_Ptr, 0);
        EXPECT_EQ(LiveGroupMemory(), before) << "disposed at once";
        // Unlike RectOffset's Destroy, a second Dispose is not silent: the cleared pointer makes
        // it raise.
        EXPECT_EQ(Raised([&] { group->Dispose(); }), "System.ArgumentNullException _velto_self");
    }
    EXPECT_EQ(LiveGroupMemory(), before);
    EXPECT_TRUE(log.messages.empty()) << "a disposed group's finalizer says nothing";

    {
        // Left without Dispose on purpose. The block's end drops the last reference on the main
        // thread, so the finalizer runs there and then; comparing the whole message list also
        // proves that it reports just once.
        Ref<ve::CullingGroup> forgotten = MakeGroup();
        ASSERT_EQ(LiveGroupMemory(), before + 1);
    }
    ASSERT_EQ(log.messages, std::vector<std::string>{kNotDisposed});
    EXPECT_EQ(LiveGroupMemory(), before) << "the finalizer on the main thread released the group";
}

// The managed runtime finalizes on the main thread: a group whose last
// reference goes elsewhere waits for the next finalizer run, then reports
// and is released there, once.
TEST_F(CullingGroupApiTest, AGroupDroppedOnAWorkerIsReleasedAtTheNextFinalizerRunOnTheMainThread)
{
    const int64_t before = LiveGroupMemory();
    apitest::LoggedMessages log;
    Ref<ve::CullingGroup> group = MakeGroup();
    // The reference is moved, not copied, so the worker holds the last one and the drop really
    // happens there.
    std::thread worker(
        [moved = std::move(group)]() mutable
        {
            // The thread has to be attached while it drops the reference. That is why the body
            // clears it explicitly: the closure itself is destroyed after this scope has ended.
            managed::ThreadAttachScope attached;
            moved = nullptr;
        });
    // Joining first makes sure that the drop has happened before the log and the count are read.
    worker.join();
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(LiveGroupMemory(), before + 1) << "not released on the worker";

    // The return value is the number of finalizers run: 1 for the waiting group, then 0, as
    // nothing is left in the queue.
    EXPECT_EQ(managed::RunPendingFinalizers(), 1u);
    EXPECT_EQ(log.messages, std::vector<std::string>{kNotDisposed});
    EXPECT_EQ(LiveGroupMemory(), before) << "released by the main thread's finalizer run";
    EXPECT_EQ(managed::RunPendingFinalizers(), 0u);
    EXPECT_EQ(LiveGroupMemory(), before);
}

struct HeardChange
{
    int32_t index;
    int previous;
    int current;
    bool operator==(const HeardChange&) const = default;
};
// Both objects outlive a single test. What is left in s_Heard would show up in the next
// comparison, and a group left in s_GroupUnderTest would stay alive into the next test.
std::vector<HeardChange> s_Heard;
Ref<ve::CullingGroup> s_GroupUnderTest;

void HearChange(ve::CullingStateChange change)
{
    s_Heard.push_back({change.get_index(), change.get_previousState(), change.get_currentState()});
}

TEST_F(CullingGroupApiTest, SendEventsDeliversEachRecordInOrderWhileAHandlerIsSet)
{
    // The records are passed as a bare address and a count, the way native code hands them over,
    // so delivery relies on the matching layouts that LayoutsMatchTheEngineRecords checks.
    const CullingGroupEvent events[3] = {{4, 1, 2}, {9, 0, 3}, {11, 2, 0}};
    const intptr_t records = reinterpret_cast<intptr_t>(events);
    EXPECT_EQ(std::string(Raised([&] { ve::CullingGroup::SendEvents(nullptr, records, 3); })), "System.NullReferenceException");

    s_GroupUnderTest = MakeGroup();
    // Cleared because another test may have filled it.
    s_Heard.clear();
    ve::CullingGroup::SendEvents(s_GroupUnderTest.Get(), records, 3);
    EXPECT_TRUE(s_Heard.empty()) << "no handler";
    s_GroupUnderTest->set_onStateChanged(ve::CullingGroup::StateChanged::Create(&HearChange).Get());
    ve::CullingGroup::SendEvents(s_GroupUnderTest.Get(), records, 0);
    EXPECT_TRUE(s_Heard.empty()) << "count 0";
    ve::CullingGroup::SendEvents(s_GroupUnderTest.Get(), records, 3);
    EXPECT_EQ(s_Heard, (std::vector<HeardChange>{{4, 1, 2}, {9, 0, 3}, {11, 2, 0}}));

    // A handler that clears itself ends the delivery; one that replaces
    // itself hands the remaining records to its successor.
    s_Heard.clear();
    // SendEvents must look up the handler again for each record. This one hears {4, 1, 2} and
    // removes itself, so records 9 and 11 go nowhere, and the missing handler must not raise.
    s_GroupUnderTest->set_onStateChanged(ve::CullingGroup::StateChanged::Create(
                                             [](ve::CullingStateChange change)
                                             {
                                                 HearChange(change);
                                                 s_GroupUnderTest->set_onStateChanged(nullptr);
                                             })
                                             .Get());
    EXPECT_EQ(Raised([&] { ve::CullingGroup::SendEvents(s_GroupUnderTest.Get(), records, 3); }), "");
    EXPECT_EQ(s_Heard, (std::vector<HeardChange>{{4, 1, 2}}));

    s_Heard.clear();
    s_GroupUnderTest->set_onStateChanged(ve::CullingGroup::StateChanged::Create(
                                             [](ve::CullingStateChange change)
                                             {
                                                 // The states of -1 mark what the first handler
                                                 // heard. It takes record 4 and installs HearChange,
                                                 // which then hears 9 and 11 with their real states.
                                                 s_Heard.push_back({change.get_index(), -1, -1});
                                                 s_GroupUnderTest->set_onStateChanged(
                                                     ve::CullingGroup::StateChanged::Create(&HearChange).Get());
                                             })
                                             .Get());
    ve::CullingGroup::SendEvents(s_GroupUnderTest.Get(), records, 3);
    EXPECT_EQ(s_Heard, (std::vector<HeardChange>{{4, -1, -1}, {9, 0, 3}, {11, 2, 0}}));

    // Disposed before the reference is dropped, so that the finalizer has nothing to report.
    s_GroupUnderTest->Dispose();
    s_GroupUnderTest = nullptr;
}

TEST_F(CullingGroupApiTest, AnEvaluationDeliversTheNativeGroupsChangesToTheManagedHandler)
{
    // The list has to exist before the group is registered, and is destroyed last, after the
    // group.
    CreateCullingGroupList();
    CullingGroup* native = NewCullingGroup();
    const CullingGroupSphere spheres[2] = {{Vector3f(5, 0, 0), 1}, {Vector3f(-5, 0, 0), 1}};
    native->SetBoundingSpheres(spheres, 2);
    // The same 3 is passed to EvaluateCullingGroups below, so that this group takes part in that
    // evaluation.
    native->m_TargetCamera = 3;
    native->SetRegistered(true);
    s_GroupUnderTest = MakeGroup(native);
    // The link back from the native group to the managed one, by which an evaluation can reach the
    // handler. It is strong, so it keeps the managed group alive on its own.
    native->m_ManagedObject.AcquireStrong(s_GroupUnderTest.Get());
    s_Heard.clear();
    s_GroupUnderTest->set_onStateChanged(ve::CullingGroup::StateChanged::Create(&HearChange).Get());

    CullingParameters parameters;
    // The plane x = 0 keeps the side where x is positive. The sphere at x = 5 with radius 1 lies
    // wholly inside and the one at x = -5 wholly outside, so just index 0 changes state and one
    // event is heard.
    parameters.cullingPlanes[0] = Plane{Vector3f(1, 0, 0), 0.0f};
    parameters.cullingPlaneCount = 1;
    CullResults results;
    JobFence fence;
    EvaluateCullingGroups(*GetCullingGroupList(), parameters, 3, results, fence);
    EXPECT_EQ(s_Heard, (std::vector<HeardChange>{{0, 0, 0x80}}));

    s_GroupUnderTest->set_onStateChanged(nullptr);
    // The test destroys the native group itself. With m_Ptr cleared first, the managed finalizer
    // neither reports an undisposed group nor releases the same memory again.
    s_GroupUnderTest->m_Ptr = 0;
    s_GroupUnderTest = nullptr;
    DestroyCullingGroup(native);
    DestroyCullingGroupList();
}

TEST_F(CurvesApiTest, LayoutsMatchTheEngineRecords)
{
    // Checked while compiling, because keys and events cross between native and managed code as
    // raw memory. A field moved on one side alone would make the other side read wrong values
    // without raising anything.
    static_assert(offsetof(ve::Keyframe, m_Time) == offsetof(Keyframe, time));
    static_assert(offsetof(ve::Keyframe, m_Value) == offsetof(Keyframe, value));
    static_assert(offsetof(ve::Keyframe, m_InTangent) == offsetof(Keyframe, inSlope));
    static_assert(offsetof(ve::Keyframe, m_OutTangent) == offsetof(Keyframe, outSlope));
    static_assert(offsetof(ve::Keyframe, m_WeightedMode) == offsetof(Keyframe, weightedMode));
    static_assert(offsetof(ve::Keyframe, m_InWeight) == offsetof(Keyframe, inWeight));
    static_assert(offsetof(ve::Keyframe, m_OutWeight) == offsetof(Keyframe, outWeight));
    static_assert(sizeof(ve::Keyframe) == sizeof(Keyframe));
    static_assert(offsetof(ve::CullingStateChange, m_Index) == offsetof(CullingGroupEvent, index));
    static_assert(offsetof(ve::CullingStateChange, m_PrevState) == offsetof(CullingGroupEvent, previousState));
    static_assert(offsetof(ve::CullingStateChange, m_ThisState) == offsetof(CullingGroupEvent, currentState));
    static_assert(sizeof(ve::CullingStateChange) == sizeof(CullingGroupEvent));
    for (const managed::Class* klass : {ve::AnimationCurve::StaticClass(), ve::Gradient::StaticClass(), ve::CullingGroup::StaticClass()})
    {
        // Asks the runtime's own class data, which the assertions above don't cover: m_Ptr must
        // sit at the same offset in all three classes.
        const managed::Field* pointer = klass->FindField("m_Ptr");
        ASSERT_NE(pointer, nullptr) << klass->GetFullName().c_str();
        EXPECT_EQ(pointer->GetOffset(), 16) << klass->GetFullName().c_str();
    }
    // Seven fields of 4 bytes: time, value, two tangents, the weighted mode and two weights.
    EXPECT_EQ(ve::Keyframe::StaticClass()->GetValueSize(), 28u);
    EXPECT_EQ(ve::CullingStateChange::StaticClass()->GetValueSize(), 8u);
}
} // namespace
