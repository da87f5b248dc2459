/*
 * Exercises the two registries that tell systems about transform changes: one marks bits on
 * transforms for a system to collect later, the other calls systems back when the hierarchy's
 * structure changes. A typical test registers systems, turns on interest per transform, makes
 * changes, then collects or checks what was heard. Collecting clears the bits, so the order of
 * these steps decides the results. Both registries are shared by the whole process, so the fixture
 * remembers handles and roots and gives them back. Further tests cover batch splitting, taking job
 * fences, and scene handles found through replaceable hooks.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
class TransformChangeDispatchTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        // Systems go before the objects, so destroying the roots does not call back into a
        // finished test. Some tests unregister a handle themselves and leave -1 in the list, so
        // UnregisterSystem has to accept that value.
        for (TransformChangeSystemHandle& system : m_Systems)
            GetTransformChangeDispatch().UnregisterSystem(&system);
        for (TransformHierarchyChangeSystemHandle& system : m_HierarchySystems)
            GetTransformHierarchyChangeDispatch().UnregisterSystem(&system);
        for (GameObject* gameObject : m_Roots)
            DestroyObjectChecked(gameObject);
    }

    TransformChangeSystemHandle Register(const char* name, uint32_t kinds)
    {
        // The list keeps the handle that unregistering resets to -1. The caller gets a copy, which
        // goes on holding the old number.
        m_Systems.push_back(GetTransformChangeDispatch().RegisterSystem(name, kinds));
        return m_Systems.back();
    }
    Transform& Root(const char* name)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        m_Roots.push_back(&gameObject);
        return gameObject.GetTransform();
    }
    // Sorts the names so that a test can compare which transforms were reported without depending
    // on the order of the walk.
    static std::vector<std::string> Names(const dynamic_array<TransformAccess>& accesses)
    {
        std::vector<std::string> names;
        for (const TransformAccess& a : accesses)
            names.push_back(a.hierarchy->mainThreadOnlyTransformPointers[a.index]->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<TransformChangeSystemHandle> m_Systems;
    std::vector<TransformHierarchyChangeSystemHandle> m_HierarchySystems;
    // Objects without a parent, destroyed in TearDown. A test that detaches a child has to add it
    // here, since no root takes it along any more.
    std::vector<GameObject*> m_Roots;
};

TEST_F(TransformChangeDispatchTest, SixtyFifthSystemIsRefused)
{
    // Handles must come out as 0, 1, 2 and so on, which holds only if no other system is
    // registered when the test starts. A handle is a bit position in a 64-bit mask, hence the
    // limit.
    for (int i = 0; i < TransformChangeDispatch::kMaxSystems; ++i)
        ASSERT_EQ(i, Register("gTestSystem", kTransformChangePosition));
    LogCapture log;
    // Calls the dispatch directly instead of Register, so the refused -1 does not enter the list
    // of handles.
    EXPECT_EQ(-1, GetTransformChangeDispatch().RegisterSystem("gOneTooMany", kTransformChangePosition));
    EXPECT_EQ((std::vector<std::string>{"Only up to 64 systems are supported in TransformChangeDispatch"}), log.Messages(kLogTypeError));
    // The number is copied first because unregistering overwrites the list entry with -1. With the
    // other 63 bits taken, bit 10 is what the next registration must get.
    TransformChangeSystemHandle freed = m_Systems[10];
    GetTransformChangeDispatch().UnregisterSystem(&m_Systems[10]);
    EXPECT_EQ(-1, m_Systems[10]);
    EXPECT_EQ(freed, Register("kSystemLODGroupScale", kTransformChangeScale)) << "the first free bit is taken again";
}

TEST_F(TransformChangeDispatchTest, ThirtySecondHierarchySystemIsRefused)
{
    for (int i = 0; i < TransformHierarchyChangeDispatch::kMaxSystems; ++i)
    {
        m_HierarchySystems.push_back(GetTransformHierarchyChangeDispatch().RegisterSystem("gTestHierarchySystem", kHierarchyChangeParent,
                                                                                           [](const TransformAccess*, size_t) {}));
        ASSERT_EQ(i, m_HierarchySystems.back());
    }
    LogCapture log;
    // The table is full, so the call is refused for the limit, and the missing callback is never
    // used.
    EXPECT_EQ(-1, GetTransformHierarchyChangeDispatch().RegisterSystem("gOneTooMany", kHierarchyChangeParent, nullptr));
    EXPECT_EQ((std::vector<std::string>{"TransformHierarchyChangeDispatch only supports up to 31 systems"}), log.Messages(kLogTypeError));
}

TEST_F(TransformChangeDispatchTest, ChangedSubtreeIsReportedOnceToInterestedSystemsOnly)
{
    TransformChangeSystemHandle positions = Register("gPositions", kTransformChangePosition);
    TransformChangeSystemHandle scales = Register("gScales", kTransformChangeScale);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // A query with several kinds answers the systems that want at least one of them, so both bits
    // are set although neither system registered for all of TRS.
    EXPECT_EQ((1ull << positions) | (1ull << scales), dispatch.GetInterestMask(kTransformChangeTRS));
    Transform& root = Root("Root");
    Transform& child = MakeTestChild(root.GetGameObject(), "Child").GetTransform();
    Transform& uninterested = MakeTestChild(root.GetGameObject(), "Uninterested").GetTransform();
    for (Transform* t : {&root, &child})
    {
        dispatch.SetSystemInterested(t->GetTransformAccess(), positions, true);
        dispatch.SetSystemInterested(t->GetTransformAccess(), scales, true);
    }
    (void)uninterested;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Drains bits left over from creating the transforms and turning on interest, so the counts
    // below come from the changes made by the test.
    dispatch.GetChangedTransforms(positions, changed);
    dispatch.GetChangedTransforms(scales, changed);
    changed.clear();

    // Two writes before a collection set the same bit twice, so they count as one change. The
    // child is reported too, because its world position follows the root, while the sibling
    // without interest stays out.
    root.SetLocalPosition(Vector3f(1, 0, 0));
    root.SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(2u, dispatch.GetChangedTransforms(positions, changed));
    EXPECT_EQ((std::vector<std::string>{"Child", "Root"}), Names(changed));
    changed.clear();
    EXPECT_EQ(0u, dispatch.GetChangedTransforms(positions, changed)) << "collecting clears the bits";
    EXPECT_EQ(0u, dispatch.GetChangedTransforms(scales, changed)) << "a position change is not a scale change";

    root.SetLocalScale(Vector3f(2, 2, 2));
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    // The masks run parallel to the transforms, here root first and then child. Scaling the root
    // leaves its own position alone but shifts what hangs below it, hence the two different masks.
    EXPECT_EQ(2u, dispatch.GetChangedTransformsAndMasks((1ull << positions) | (1ull << scales), changed, masks));
    EXPECT_EQ((1ull << scales), masks[0]) << "the root's own scale changed";
    EXPECT_EQ((1ull << positions) | (1ull << scales), masks[1]) << "the child moved and scaled with it";

    child.SetLocalPosition(Vector3f(0, 1, 0));
    // Asking is not free of effect: the scan takes the bits it finds, so a system that calls this
    // must act on the answer at once.
    EXPECT_TRUE(dispatch.HasChanges(1ull << positions));
    EXPECT_FALSE(dispatch.HasChanges(1ull << positions)) << "the scan cleared them";
}

TEST_F(TransformChangeDispatchTest, MaskedSettersAndUnregisteringClearBitsEverywhere)
{
    TransformChangeSystemHandle animated = Register("gAnimated", kTransformChangeByAnimation);
    TransformChangeSystemHandle always = Register("gAlways", kTransformChangeAnyKind);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    Transform& root = Root("Root");
    dispatch.SetSystemInterested(root.GetTransformAccess(), animated, true);
    dispatch.SetSystemInterested(root.GetTransformAccess(), always, true);
    EXPECT_TRUE(dispatch.IsSystemInterested(root.GetTransformAccess(), animated));

    // The masked setter marks just the systems in the mask it is given. The mask for the animation
    // kind holds both systems, since the second one registered for any kind.
    root.SetLocalRotationWithMask(Quaternionf(0, 1, 0, 0), dispatch.GetInterestMask(kTransformChangeByAnimation));
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(1u, dispatch.GetChangedTransforms(animated, changed));
    EXPECT_EQ(1u, dispatch.GetChangedTransforms(always, changed));
    // A plain setter does not count as animation, so the first system has nothing to collect.
    root.SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(0u, dispatch.GetChangedTransforms(animated, changed));

    // Leaves a change pending for the system about to be unregistered, so that there is a bit to
    // clear.
    root.SetLocalScaleWithMask(Vector3f(3, 3, 3), 1ull << animated);
    TransformChangeSystemHandle copy = animated;
    dispatch.UnregisterSystem(&m_Systems[0]);
    // Freed bits are handed out again, so interest or changes left behind would reach the next
    // system to get this bit. The copied handle still names the bit and shows that both are gone.
    EXPECT_FALSE(dispatch.IsSystemInterested(root.GetTransformAccess(), copy));
    EXPECT_EQ(0u, dispatch.GetChangedTransforms(copy, changed));
}

// With workers the batches run as jobs; with no job queue every batch would
// run here, and the callback takes them at once: either way each changed
// transform is visited once.
TEST_F(TransformChangeDispatchTest, ProcessChangesInJobsVisitsEachChangedTransformOnce)
{
    // The queues are shut down inside the loop below, ahead of its second pass, so the test ends
    // without them.
    CreateJobQueues(3);
    TransformChangeSystemHandle system = Register("gJobs", kTransformChangePosition);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    constexpr int kRoots = 12;
    constexpr int kChildren = 20;
    // A root is followed by its 20 children, so roots sit at multiples of 21 and the list holds 12
    // * 21 = 252 transforms.
    std::vector<Transform*> all;
    for (int r = 0; r < kRoots; ++r)
    {
        Transform& root = Root("JobRoot");
        all.push_back(&root);
        for (int c = 0; c < kChildren; ++c)
            all.push_back(&MakeTestChild(root.GetGameObject(), "JobChild").GetTransform());
    }
    for (Transform* t : all)
        dispatch.SetSystemInterested(t->GetTransformAccess(), system, true);

    // The counters are atomic because batches may run on several workers. Atomics cannot be
    // copied, so the vector is built at its full size and never grows.
    static std::vector<std::atomic<int>> s_Visits(all.size());
    struct Context
    {
        std::vector<Transform*>* all;
    } context{&all};
    float step = 0.0f;
    for (const char* how : {"on three workers", "with no job queue"})
    {
        if (std::string(how) == "with no job queue")
        {
            ShutdownJobQueues();
            DestroyJobQueues();
            ASSERT_EQ(GetJobQueue(), nullptr);
        }
        // The second pass has to write a position that differs from the first, so that there is a
        // real change to report.
        step += 1.0f;
        // Moves the 12 roots alone; the 240 children must be visited because their parent moved.
        for (size_t r = 0; r < all.size(); r += kChildren + 1)
            all[r]->SetLocalPosition(Vector3f(1, 2, step));
        for (std::atomic<int>& v : s_Visits)
            v = 0;
        // The callback captures nothing and gets its data through the context pointer. The counts
        // are checked straight after the call, so it must not return before its last batch is
        // done.
        dispatch.ProcessChangesInJobs(
            1ull << system,
            [](void* userData, const TransformAccess* transforms, size_t count)
            {
                std::vector<Transform*>& list = *static_cast<Context*>(userData)->all;
                for (size_t i = 0; i < count; ++i)
                {
                    Transform* t = transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
                    size_t at = static_cast<size_t>(std::find(list.begin(), list.end(), t) - list.begin());
                    s_Visits[at].fetch_add(1);
                }
            },
            &context);
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(1, s_Visits[i].load()) << how << ", transform " << i;
        EXPECT_FALSE(dispatch.HasChanges(1ull << system)) << how;
    }
}

// The walk with listeners hands each changed transform with the object its
// system registered for it, in the order the plain walk reports the same
// transforms; the listener follows its transform into another hierarchy and
// through the growth of one, and goes with the interest or the slot.
TEST_F(TransformChangeDispatchTest, ListenersComeWithTheirTransformsInTheWalksOrderAndFollowThemAcrossHierarchies)
{
    CreateJobQueues(3);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Both systems register for the same kinds, so the plain one can serve as the reference for
    // what the listening one should be handed.
    constexpr uint32_t kKinds = kTransformChangeTRS | kTransformChangeParent;
    TransformChangeSystemHandle listening = Register("gListening", kKinds);
    TransformChangeSystemHandle plain = Register("gPlain", kKinds);

    Transform& first = Root("First");
    Transform& middle = MakeTestChild(first.GetGameObject(), "Middle").GetTransform();
    Transform& leaf = MakeTestChild(middle.GetGameObject(), "Leaf").GetTransform();
    GameObject& doomed = MakeTestChild(first.GetGameObject(), "Doomed");
    Transform& second = Root("Second");
    Transform& quiet = MakeTestChild(second.GetGameObject(), "Quiet").GetTransform();
    // Only the addresses matter: they stand in for listener objects and are compared, never read.
    int tokens[6] = {};
    std::vector<std::pair<Transform*, void*>> registered = {
        {&first, &tokens[0]}, {&middle, &tokens[1]}, {&leaf, &tokens[2]}, {&second, &tokens[3]}, {&quiet, &tokens[4]}};
    for (auto& [transform, token] : registered)
    {
        // Setting a listener also turns on interest: the listening system is not marked as
        // interested separately here, yet it must get these transforms.
        dispatch.SetSystemListener(transform->GetTransformAccess(), listening, token);
        dispatch.SetSystemInterested(transform->GetTransformAccess(), plain, true);
    }
    dispatch.SetSystemListener(doomed.GetTransform().GetTransformAccess(), listening, &tokens[5]);
    int other = 0;
    dispatch.SetSystemListener(first.GetTransformAccess(), listening, &other);
    EXPECT_EQ(dispatch.GetSystemListener(first.GetTransformAccess(), listening), &tokens[0]) << "the first listener stays";

    // The middle and its leaf move into the second hierarchy, which grows
    // past its first arrays as children are added.
    middle.SetParent(&second, kLocalPositionStays);
    for (int i = 0; i < 20; ++i)
        MakeTestChild(second.GetGameObject(), "Filler");
    // The doomed slot is freed and taken by a transform nobody listens to.
    const TransformAccess doomedAccess = doomed.GetTransform().GetTransformAccess();
    ASSERT_TRUE(DestroyObjectChecked(&doomed));
    Transform& newcomer = MakeTestChild(first.GetGameObject(), "Newcomer").GetTransform();
    // If the newcomer had landed in another slot, finding no listener on it would prove nothing
    // about the freed one.
    ASSERT_EQ(newcomer.GetTransformAccess(), doomedAccess) << "the fixture reuses the freed slot";
    dispatch.SetSystemInterested(newcomer.GetTransformAccess(), plain, true);
    // Interest turned off forgets the listener.
    dispatch.SetSystemInterested(quiet.GetTransformAccess(), listening, false);
    dispatch.SetSystemInterested(quiet.GetTransformAccess(), listening, true);
    // The quiet transform is interested again but without a listener, so the walk must still hand
    // it out, paired with null.
    registered[4].second = nullptr;
    registered.push_back({&newcomer, nullptr});

    for (auto& [transform, token] : registered)
        EXPECT_EQ(dispatch.GetSystemListener(transform->GetTransformAccess(), listening), token) << transform->GetName();

    // On workers, then with no job queue, where the callback takes every
    // batch at once.
    for (const char* how : {"on three workers", "with no job queue"})
    {
        if (std::string(how) == "with no job queue")
        {
            ShutdownJobQueues();
            DestroyJobQueues();
            ASSERT_EQ(GetJobQueue(), nullptr);
        }
        const float step = how[0] == 'o' ? 1.0f : 2.0f;
        // Moving the two roots changes everything below them, so the leaf and the quiet transform
        // are reported without being written.
        first.SetLocalPosition(Vector3f(step, 0, 0));
        second.SetLocalPosition(Vector3f(0, step, 0));
        dynamic_array<TransformAccess> expected(kMemTempAlloc);
        dispatch.GetChangedTransforms(plain, expected);

        // Batches may run on several workers: each is kept with its place in
        // the walk's one array, then put back in order.
        struct Seen
        {
            // Points into the array the walk handed out. Comparing two such pointers is meaningful
            // because the batches are slices of one array, so sorting by address restores the
            // walk's order.
            const TransformAccess* at;
            TransformAccess access;
            void* listener;
        };
        static std::mutex s_Mutex;
        static std::vector<Seen> s_Seen;
        s_Seen.clear();
        // The mask says whose changes to walk, and the second argument says whose listeners to
        // hand along; here they name the same system.
        dispatch.ProcessListenerChangesInJobs(
            1ull << listening, listening,
            [](void*, const TransformAccess* transforms, void* const* listeners, size_t count)
            {
                std::lock_guard<std::mutex> lock(s_Mutex);
                for (size_t i = 0; i < count; ++i)
                    s_Seen.push_back(Seen{transforms + i, transforms[i], listeners[i]});
            },
            nullptr);
        std::sort(s_Seen.begin(), s_Seen.end(), [](const Seen& a, const Seen& b) { return a.at < b.at; });
        std::vector<std::string> walked;
        for (const Seen& seen : s_Seen)
        {
            Transform* transform = seen.access.hierarchy->mainThreadOnlyTransformPointers[seen.access.index];
            walked.push_back(transform->GetName());
            for (auto& [registeredTransform, token] : registered)
            {
                if (registeredTransform == transform)
                {
                    EXPECT_EQ(seen.listener, token) << how << ": " << transform->GetName();
                }
            }
        }
        std::vector<std::string> plainOrder;
        for (const TransformAccess& access : expected)
        {
            const std::string name = access.hierarchy->mainThreadOnlyTransformPointers[access.index]->GetName();
            // The newcomer is of interest to the plain system alone, so it has to be dropped
            // before the two orders are compared.
            if (name != "Filler" && name != "Newcomer")
                plainOrder.push_back(name);
        }
        EXPECT_EQ(walked, plainOrder) << how;
        std::sort(plainOrder.begin(), plainOrder.end());
        // Checks the contents as well, since two lists that both missed a transform would still be
        // equal.
        EXPECT_EQ(plainOrder, (std::vector<std::string>{"First", "Leaf", "Middle", "Quiet", "Second"})) << how;
        EXPECT_FALSE(dispatch.HasChanges(1ull << listening)) << how;
    }
}

TEST_F(TransformChangeDispatchTest, HierarchySystemsHearTheirKindsForInterestedTransforms)
{
    static std::vector<std::string> s_Heard;
    s_Heard.clear();
    auto record = [](const TransformAccess* transforms, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            s_Heard.push_back(transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index]->GetName());
    };
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    m_HierarchySystems.push_back(dispatch.RegisterSystem("gParentHierarchyChangeSystem", kHierarchyChangeParent, record));
    // This overload limits the system to transforms whose object has the given component. Both
    // moved transforms are marked for it, but just one has a TestBehaviour, so the count it hears
    // is 1.
    m_HierarchySystems.push_back(
        dispatch.RegisterSystem("gBehaviourParents", kHierarchyChangeParent, TypeOf<TestBehaviour>(), [](const TransformAccess*, size_t count)
                                { s_Heard.push_back("restricted:" + std::to_string(count)); }));
    Transform& a = Root("A");
    Transform& b = Root("B");
    Transform& moved = MakeTestChild(a.GetGameObject(), "Moved").GetTransform();
    Transform& below = MakeTestChild(moved.GetGameObject(), "Below").GetTransform();
    Transform& quiet = MakeTestChild(moved.GetGameObject(), "Quiet").GetTransform();
    AddTestComponent<TestBehaviour>(below.GetGameObject());
    for (Transform* t : {&moved, &below})
        for (TransformHierarchyChangeSystemHandle system : m_HierarchySystems)
            dispatch.SetSystemInterested(t->GetTransformAccess(), system, true);
    (void)quiet;

    ASSERT_TRUE(moved.SetParent(&b));
    // A system gets its transforms in one call, the moved one before the one below it, and the
    // systems are called in the order they were registered.
    EXPECT_EQ((std::vector<std::string>{"Moved", "Below", "restricted:1"}), s_Heard);
    EXPECT_TRUE(dispatch.IsSystemInterested(below.GetTransformAccess(), m_HierarchySystems[0])) << "interest moves with the transform";
}

TEST(SplitSortedIntoBatches, SkipsLeadingNullsAndNeverSplitsEqualKeys)
{
    int a, b, c;
    const void* keys[] = {nullptr, nullptr, &a, &a, &a, &b, &c, &c};
    KeyRange ranges[8];
    // Six keys are left after the two nulls, so a batch takes at least 2. The first would end at
    // 4, inside the run of a, and moves on to 5; the second would end at 7, inside the run of c,
    // and moves on to 8. That leaves two ranges although three were asked for.
    size_t count = SplitSortedIntoBatches(keys, 8, 3, ranges);
    ASSERT_EQ(2u, count);
    EXPECT_EQ(2u, ranges[0].begin);
    EXPECT_EQ(5u, ranges[0].end) << "at least ceil(6 / 3) keys, extended over the run of a";
    EXPECT_EQ(5u, ranges[1].begin);
    EXPECT_EQ(8u, ranges[1].end);
    // With nothing but nulls there is no key to hand out, so no range is written.
    const void* nulls[] = {nullptr};
    EXPECT_EQ(0u, SplitSortedIntoBatches(nulls, 1, 4, ranges));
}

TEST(TakeJobFences, AnswersDistinctFencesAndTakesThem)
{
    CreateJobQueues(2);
    TransformHierarchy* hierarchies[3] = {TransformHierarchyOps::Create(1), TransformHierarchyOps::Create(1), TransformHierarchyOps::Create(1)};
    JobFence fence;
    // An empty job is enough to get a real fence that the hierarchies can share.
    ScheduleJob(fence, [](void*) {}, nullptr);
    hierarchies[0]->fence = fence;
    hierarchies[2]->fence = fence;
    // Room for one fence per hierarchy, the most there can be when none are shared.
    JobFence out[3];
    // Two hierarchies hold the same fence and the middle one has none, so a single fence comes
    // out. It is taken from its holders, which leaves the caller to wait for it.
    EXPECT_EQ(1, TransformHierarchyOps::TakeJobFences(hierarchies, 3, out));
    EXPECT_EQ(fence, out[0]);
    EXPECT_TRUE(hierarchies[0]->fence.IsEmpty());
    EXPECT_TRUE(hierarchies[2]->fence.IsEmpty());
    // The wait comes before the hierarchies and the queues are destroyed, so no job is still
    // running when they go.
    SyncFence(out[0]);
    for (TransformHierarchy* h : hierarchies)
        TransformHierarchyOps::Destroy(h);
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace

namespace
{
// One list for the three callbacks below, so the order of events across systems can be checked
// too.
std::vector<std::string> s_StructureEvents;

void RecordStructureEvent(const char* kind, const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The slot may hold no transform pointer when an event arrives, so the name is read only
        // after a null check.
        Transform* t = transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
        s_StructureEvents.push_back(std::string(kind) + ":" + (t != nullptr ? t->GetName() : "?"));
    }
}

TEST_F(TransformChangeDispatchTest, RemovalDestructionAndReplacementAreReported)
{
    s_StructureEvents.clear();
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    m_HierarchySystems.push_back(dispatch.RegisterSystem("gRemoved", kHierarchyChangeChildRemoved,
                                                         [](const TransformAccess* t, size_t n) { RecordStructureEvent("removed", t, n); }));
    m_HierarchySystems.push_back(dispatch.RegisterSystem("gDestroyed", kHierarchyChangeDestroyed,
                                                         [](const TransformAccess* t, size_t n) { RecordStructureEvent("destroyed", t, n); }));
    m_HierarchySystems.push_back(dispatch.RegisterSystem("gReplaced", kHierarchyChangeReplaced,
                                                         [](const TransformAccess* t, size_t n) { RecordStructureEvent("replaced", t, n); }));
    Transform& root = Root("Root");
    GameObject& middle = MakeTestChild(root.GetGameObject(), "Middle");
    GameObject& leaf = MakeTestChild(middle, "Leaf");
    for (Transform* t : {&root, &middle.GetTransform(), &leaf.GetTransform()})
        for (TransformHierarchyChangeSystemHandle system : m_HierarchySystems)
            dispatch.SetSystemInterested(t->GetTransformAccess(), system, true);

    ASSERT_TRUE(DestroyObjectChecked(&middle));
    // Destruction works from the bottom up: the leaf goes first, and its removal is reported to
    // the middle and then to the root. Then the middle goes and the root hears of a second
    // removal.
    EXPECT_EQ((std::vector<std::string>{"destroyed:Leaf", "removed:Middle", "removed:Root", "destroyed:Middle", "removed:Root"}),
              s_StructureEvents);

    s_StructureEvents.clear();
    // Interest is not set again for the new transform, so hearing this event depends on the bits
    // having been carried over.
    root.GetGameObject().ReplaceTransform(CreateObjectFromCode<Transform>());
    EXPECT_EQ((std::vector<std::string>{"replaced:Root"}), s_StructureEvents) << "the replacement keeps the interest bits";
}

// Made-up addresses that are never dereferenced; the hook below turns the address itself into the
// handle, which gives 0x1000 and 0x2000.
Scene* const kSceneA = reinterpret_cast<Scene*>(0x1000);
Scene* const kSceneB = reinterpret_cast<Scene*>(0x2000);
std::vector<std::string> s_SceneEvents;

TEST_F(TransformChangeDispatchTest, SceneHandlesComeFromTheRootsSceneThroughTheHooks)
{
    Seam<SceneServices>::ScopedOverride sceneServicesSeam;
    Transform& a = Root("InA");
    Transform& b = Root("InB");
    Transform& moved = MakeTestChild(a.GetGameObject(), "Moved").GetTransform();
    EXPECT_EQ(kSceneHandleNone, moved.GetGameObject().GetSceneHandle()) << "nothing belongs to a scene without the hooks";

    s_SceneEvents.clear();
    // A local whose address is installed, so it has to be uninstalled before the test returns.
    SceneServices hooks;
    hooks.getSceneHandle = [](const Scene& scene) { return static_cast<SceneHandle>(reinterpret_cast<uintptr_t>(&scene)); };
    hooks.getActiveSceneHandle = [] { return kDefaultCameraSceneHandle; };
    hooks.addRootToScene = [](Scene&, Transform& root) { s_SceneEvents.push_back(std::string("add:") + root.GetName()); };
    hooks.removeRootFromScene = [](Scene&, Transform& root) { s_SceneEvents.push_back(std::string("remove:") + root.GetName()); };
    sceneServicesSeam.Install(&hooks);
    a.SetSceneOfRoot(kSceneA);
    b.SetSceneOfRoot(kSceneB);
    static std::vector<SceneHandle> s_ChangedFrom;
    s_ChangedFrom.clear();
    // Kept in a variable because unregistering at the end needs the very same function pointer.
    void (*changed)(GameObject*, SceneHandle) = [](GameObject*, SceneHandle oldScene) { s_ChangedFrom.push_back(oldScene); };
    GetGlobalCallbacks().gameObjectChangedScene.Register(changed);

    EXPECT_EQ(0x1000, moved.GetGameObject().GetSceneHandle());
    // The child has no scene of its own and takes that of its root, so changing the parent changes
    // its handle and reports the scene it left.
    ASSERT_TRUE(moved.SetParent(&b));
    EXPECT_EQ(0x2000, moved.GetGameObject().GetSceneHandle());
    EXPECT_EQ((std::vector<SceneHandle>{0x1000}), s_ChangedFrom);
    ASSERT_TRUE(moved.SetParent(nullptr));
    // Once detached, it would not be destroyed along with B.
    m_Roots.push_back(&moved.GetGameObject());
    EXPECT_EQ(0x2000, moved.GetSceneHandle()) << "a new root stays in the scene it was in";
    // The earlier move between parents calls neither hook, as the transform was not a root then.
    // Becoming a root adds it to the scene, with no removal before that.
    EXPECT_EQ((std::vector<std::string>{"add:Moved"}), s_SceneEvents);

    GameObject& sceneless = MakeTestGameObject("Sceneless");
    m_Roots.push_back(&sceneless);
    EXPECT_EQ(kDefaultCameraSceneHandle, sceneless.GetSceneHandle()) << "without a scene of its own: the active scene";

    GetGlobalCallbacks().gameObjectChangedScene.Unregister(changed);
    // The hooks come out before the scenes are reset, so the resets do not reach them. The roots
    // must drop the made-up pointers before TearDown destroys them.
    sceneServicesSeam.Install(nullptr);
    a.SetSceneOfRoot(nullptr);
    b.SetSceneOfRoot(nullptr);
    moved.SetSceneOfRoot(nullptr);
}
} // namespace
