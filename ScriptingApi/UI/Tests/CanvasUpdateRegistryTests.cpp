/*
 * Runs whole canvas update passes against scripted elements and clippers and checks what happened,
 * and in what order, through one shared text journal. A test queues its elements, Pass raises the
 * canvas event, each callback appends a line, and the journal is compared with the exact expected
 * list. Numbers in the journal are CanvasUpdate values: 0 to 2 are the layout stages, 3 and 4 the
 * graphic ones. The journal and the profiler samples outlive a test, so the fixture clears both
 * before each one. The last test checks rectangle intersection by itself and queues nothing.
 */
#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace
{
using managed::Ref;
using VeltoEngine::Rect;
using VeltoEngine::UI::CanvasUpdate;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::ClipperRegistry;
using VeltoEngine::UI::Clipping;
using VeltoEngine::UI::ICanvasElement;
using VeltoEngine::UI::IClipper;

// A function-local static, built on first use, that elements and clippers share; their lines
// interleave here, which is what lets a test compare order across both.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

// A queued element that notes its rebuilds and completions as
// "name stage", "name layout done", "name graphic done".
class JournalElement final : public managed::Object, public ICanvasElement
{
    MANAGED_CLASS(JournalElement, managed::Object)

public:
    void Rebuild(CanvasUpdate executing) override
    {
        // The line is written before the hook and before the raise, so a stage that fails still
        // shows: with m_ThrowAt at 0 the journal begins with "e 0" all the same.
        Journal().push_back(Name() + " " + std::to_string(static_cast<int32_t>(executing)));
        if (onRebuild)
            onRebuild(executing);
        // Tested after the hook, so an element can both act and fail in one stage.
        if (static_cast<int32_t>(executing) == m_ThrowAt)
            managed::RaiseInvalidOperationException("rebuild failed");
    }
    Ref<VeltoEngine::Transform> get_transform() override { return m_Transform; }
    void LayoutComplete() override
    {
        // Noted before raising, so a completion that fails is still in the journal and a second
        // call to it would show as a second line.
        Journal().push_back(Name() + " layout done");
        if (m_ThrowOnLayoutComplete)
            managed::RaiseInvalidOperationException("layout completion failed");
    }
    void GraphicUpdateComplete() override
    {
        Journal().push_back(Name() + " graphic done");
        if (m_ThrowOnGraphicComplete)
            managed::RaiseInvalidOperationException("graphic completion failed");
    }
    // Answers from a plain flag, so a test can make a queued element look destroyed without
    // destroying any object.
    bool IsDestroyed() override { return m_Destroyed; }
    // This is the name the registry's error messages carry, as in "r cannot be queued for a
    // graphic rebuild".
    Ref<managed::String> ToString() override { return m_Name; }
    std::string Name() const { return managed::String::ToUTF8(m_Name.Get()).c_str(); }

    Ref<managed::String> m_Name;
    Ref<VeltoEngine::Transform> m_Transform;
    // -1 equals no stage, so an element does not fail unless a test sets a stage here.
    int32_t m_ThrowAt = -1;
    bool m_ThrowOnLayoutComplete = false;
    bool m_ThrowOnGraphicComplete = false;
    bool m_Destroyed = false;
    // Test code run by Rebuild (not managed state).
    std::function<void(CanvasUpdate)> onRebuild;
};

// Tells the managed runtime the class's name, interface and fields. onRebuild is left out, so
// whatever the function holds is unknown to the runtime, and TearDown has to empty it.
void JournalElement::Describe(managed::ClassBuilder<JournalElement>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.UITests", "JournalElement", "VeltoEngine.UITests.dll").Implements<ICanvasElement>();
    d.Field("m_Name", &JournalElement::m_Name, kFieldPrivate);
    d.Field("m_Transform", &JournalElement::m_Transform, kFieldPrivate);
    d.Field("m_ThrowAt", &JournalElement::m_ThrowAt, kFieldPrivate);
    d.Field("m_ThrowOnLayoutComplete", &JournalElement::m_ThrowOnLayoutComplete, kFieldPrivate);
    d.Field("m_ThrowOnGraphicComplete", &JournalElement::m_ThrowOnGraphicComplete, kFieldPrivate);
    d.Field("m_Destroyed", &JournalElement::m_Destroyed, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(JournalElement)

class JournalClipper final : public managed::Object, public IClipper
{
    MANAGED_CLASS(JournalClipper, managed::Object)

public:
    void PerformClipping() override { Journal().push_back("clip " + std::string(managed::String::ToUTF8(m_Name.Get()).c_str())); }

    Ref<managed::String> m_Name;
};

void JournalClipper::Describe(managed::ClassBuilder<JournalClipper>& d)
{
    d.Name("VeltoEngine.UITests", "JournalClipper", "VeltoEngine.UITests.dll").Implements<IClipper>();
    d.Field("m_Name", &JournalClipper::m_Name, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(JournalClipper)

class CanvasUpdateRegistryTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        // Makes sure the registry instance exists before a test raises the canvas event.
        CanvasUpdateRegistry::get_instance();
        Journal().clear();
        uitest::ProfilerSamples().clear();
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those locals are gone by
        // now. Emptying the hooks first means that none can run or stay behind with dangling
        // references.
        for (const Ref<JournalElement>& element : m_Elements)
            element->onRebuild = nullptr;
        m_Elements.clear();
        UIToolkitTest::TearDown();
    }

    // An element on a UI object `depth` levels below a root (none for -1).
    Ref<JournalElement> Element(const char* name, int depth = -1)
    {
        Ref<JournalElement> element = managed::New<JournalElement>();
        element->m_Name = managed::String::Create(name);
        if (depth >= 0)
        {
            // The first object is the root and the loop nests `depth` more below it: depth 3 makes
            // four objects of one name, and the element gets the transform of the innermost. Depth
            // 0 uses the root itself.
            GameObject* object = &MakeUIObject(name);
            for (int i = 0; i < depth; ++i)
                object = &MakeUIObject(name, object);
            element->m_Transform = Shell<VeltoEngine::Transform>(&object->GetTransform());
        }
        // Kept so that TearDown can reach the element's hook after the test's own reference is
        // gone.
        m_Elements.push_back(element);
        return element;
    }
    // Runs one full registry pass before returning, so the journal can be read right after it.
    static void Pass() { VeltoEngine::Canvas::SendWillRenderCanvases(); }
    // Both flags must be down after a pass, including one that an exception ended; a flag left up
    // would make later registrations be refused.
    static void ExpectIdle()
    {
        EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
        EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());
    }

    std::vector<Ref<JournalElement>> m_Elements;
};

// Elements are queued at depths 3, 1 and 2 and must run as 1, 2, 3 in each layout stage, so the
// order comes from the hierarchy and not from the calls.
TEST_F(CanvasUpdateRegistryTest, LayoutRunsOutermostFirstAndOncePerStageThenClippersThenGraphics)
{
    Ref<JournalElement> deep = Element("d3", 3);
    Ref<JournalElement> top = Element("d1", 1);
    Ref<JournalElement> middle = Element("d2", 2);
    Ref<JournalElement> graphic = Element("g");
    Ref<JournalClipper> clipper = managed::New<JournalClipper>();
    clipper->m_Name = managed::String::Create("c");
    ClipperRegistry::Register(clipper.Get());
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(deep.Get()));
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(top.Get()));
    // Still queued from two lines above, so the call answers false and adds no second "d3" line
    // per stage.
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForLayoutRebuild(deep.Get()));
    CanvasUpdateRegistry::RegisterForLayoutRebuild(middle.Get());
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    Pass();
    // The stage is the outer loop: all three elements finish stage 0 before one sees stage 1.
    // Layout completions follow the last layout stage, then clipping, and only then the graphic
    // stages.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"d1 0", "d2 0", "d3 0", "d1 1", "d2 1", "d3 1", "d1 2", "d2 2", "d3 2", "d1 layout done",
                                                   "d2 layout done", "d3 layout done", "clip c", "g 3", "g 4", "g graphic done"}));
    // One begin and end pair spans the pass, whatever number of elements it handled.
    EXPECT_EQ(uitest::ProfilerSamples(), (std::vector<std::string>{"begin 0", "end 0"}));
    ExpectIdle();

    // Both queues were emptied: an empty pass still samples and clips.
    Journal().clear();
    uitest::ProfilerSamples().clear();
    Pass();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"clip c"}));
    EXPECT_EQ(uitest::ProfilerSamples(), (std::vector<std::string>{"begin 0", "end 0"}));
    // The clipper registry is shared between tests, so a clipper left in it would add its line to
    // later journals.
    ClipperRegistry::Unregister(clipper.Get());
}

TEST_F(CanvasUpdateRegistryTest, WorkQueuedDuringAPassIsTakenOnlyWhereTheStagesAllowIt)
{
    Ref<JournalElement> first = Element("a");
    Ref<JournalElement> late = Element("late");
    Ref<JournalElement> graphic = Element("g");
    Ref<JournalElement> refused = Element("r");
    // Starts as true, so the false expected below also proves that the hook ran.
    bool refusedResult = true;
    first->onRebuild = [&](CanvasUpdate stage)
    {
        if (stage == CanvasUpdate::Layout)
        {
            // Runs while the layout queue is being walked at stage 1. The new element is appended
            // and reached in that same walk, so it gets "late 1" and "late 2" but no "late 0".
            CanvasUpdateRegistry::RegisterForLayoutRebuild(late.Get());
            // The graphic stages have not begun, so this element is taken and goes through both of
            // them in this pass.
            CanvasUpdateRegistry::RegisterForGraphicRebuild(graphic.Get());
        }
    };
    graphic->onRebuild = [&](CanvasUpdate stage)
    {
        if (stage == CanvasUpdate::PreRender)
            refusedResult = CanvasUpdateRegistry::TryRegisterForGraphicRebuild(refused.Get());
    };
    CanvasUpdateRegistry::RegisterForLayoutRebuild(first.Get());
    uitest::ApiLogWatch log;
    Pass();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a 0", "a 1", "late 1", "a 2", "late 2", "a layout done", "late layout done", "g 3", "g 4",
                                                   "g graphic done"}));
    EXPECT_FALSE(refusedResult);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"error: r cannot be queued for a graphic rebuild while the graphic rebuild runs; queue it "
                                                     "before the graphic stages or in the next frame."}));
    ExpectIdle();
}

// One unregister call treats the two queues apart. At stage 0 the layout queue is in use, so
// leaving it is refused with an error; the graphic queue is idle, so the element leaves it at
// once.
TEST_F(CanvasUpdateRegistryTest, UnregisteringFromALayoutStageIsRefusedForLayoutAndDoneForGraphics)
{
    Ref<JournalElement> element = Element("e");
    element->onRebuild = [&](CanvasUpdate stage)
    {
        if (stage == CanvasUpdate::PreLayout)
            CanvasUpdateRegistry::UnregisterFromRebuild(element.Get());
    };
    CanvasUpdateRegistry::RegisterForLayoutRebuild(element.Get());
    CanvasUpdateRegistry::RegisterForGraphicRebuild(element.Get());
    uitest::ApiLogWatch log;
    Pass();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"error: e cannot leave a rebuild queue while that queue is being rebuilt; remove it after the "
                                                     "canvas update."}));
    // "e graphic done" stands between the layout stages because removal itself completes the
    // element. Stages 1 and 2 still run, and there is no "e 3" or "e 4".
    EXPECT_EQ(Journal(), (std::vector<std::string>{"e 0", "e graphic done", "e 1", "e 2", "e layout done"}));
    ExpectIdle();
}

TEST_F(CanvasUpdateRegistryTest, AFailingRebuildIsLoggedWithItsTransformAndTheElementGoesOn)
{
    // Depth 0 gives the element a transform, whose instance ID the log entry must carry.
    Ref<JournalElement> element = Element("e", 0);
    element->m_ThrowAt = static_cast<int32_t>(CanvasUpdate::PreLayout);
    CanvasUpdateRegistry::RegisterForLayoutRebuild(element.Get());
    LogCapture log;
    Pass();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"e 0", "e 1", "e 2", "e layout done"}));
    std::vector<LogCapture::Entry> entries = log.Entries();
    // Asserted, since the lines below read entry 0.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("rebuild failed"), std::string::npos) << entries[0].message;
    EXPECT_EQ(entries[0].instanceID, element->m_Transform->GetInstanceID());
    ExpectIdle();
}

// An element destroyed after queueing is completed for both queues before the first rebuild and is
// never rebuilt itself; the second, silent pass shows that it really left them.
TEST_F(CanvasUpdateRegistryTest, DestroyedElementsAreDroppedAndCompletedOnce)
{
    Ref<JournalElement> gone = Element("x");
    Ref<JournalElement> kept = Element("k");
    CanvasUpdateRegistry::RegisterForLayoutRebuild(gone.Get());
    CanvasUpdateRegistry::RegisterForLayoutRebuild(kept.Get());
    CanvasUpdateRegistry::RegisterForGraphicRebuild(gone.Get());
    // Set only after both registrations, which therefore saw a live element.
    gone->m_Destroyed = true;
    Pass();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"x layout done", "x graphic done", "k 0", "k 1", "k 2", "k layout done"}));
    Journal().clear();
    Pass();
    EXPECT_TRUE(Journal().empty());
}

// A completion that raises leaves the pass, but the queue it was working on
// and its flag are cleared on the way out: nothing completes twice and the
// next registrations are taken.
TEST_F(CanvasUpdateRegistryTest, ARaisingCompletionClearsItsQueueAndFlagOnTheWayOut)
{
    Ref<JournalElement> failing = Element("f");
    Ref<JournalElement> other = Element("o");
    failing->m_ThrowOnLayoutComplete = true;
    CanvasUpdateRegistry::RegisterForLayoutRebuild(other.Get());
    // Neither element has a transform, and they run in the order queued. With the failing one
    // second, the other's completion is already noted when the exception leaves the pass.
    CanvasUpdateRegistry::RegisterForLayoutRebuild(failing.Get());
    EXPECT_EQ(uitest::CallAndCatch([] { Pass(); }), "System.InvalidOperationException: layout completion failed");
    ExpectIdle();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"o 0", "f 0", "o 1", "f 1", "o 2", "f 2", "o layout done", "f layout done"}));

    Journal().clear();
    Ref<JournalElement> graphic = Element("g");
    // The true result matters: with a graphic flag still up this call would be refused.
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(graphic.Get()));
    Pass();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"g 3", "g 4", "g graphic done"}));

    // The same for the graphic queue.
    Journal().clear();
    graphic->m_ThrowOnGraphicComplete = true;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(graphic.Get());
    EXPECT_EQ(uitest::CallAndCatch([] { Pass(); }), "System.InvalidOperationException: graphic completion failed");
    ExpectIdle();
    // Lowered so that the old element, if it were still queued, would show up as a journal line
    // instead of raising again.
    graphic->m_ThrowOnGraphicComplete = false;
    Ref<JournalElement> next = Element("n");
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterForGraphicRebuild(next.Get()));
    Journal().clear();
    Pass();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"n 3", "n 4", "n graphic done"}));
}

// Clippers run in the order of an indexed set, where removal moves the last entry into the gap:
// taking A out of A, B, C leaves C, B.
TEST_F(CanvasUpdateRegistryTest, ClippersRunInSetOrderAndRegisterOnce)
{
    Ref<JournalClipper> clippers[3];
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
        clippers[i] = managed::New<JournalClipper>();
        clippers[i]->m_Name = managed::String::Create(names[i]);
        ClipperRegistry::Register(clippers[i].Get());
    }
    // A clipper already present and a null are both passed over, so neither adds a line to the
    // result.
    ClipperRegistry::Register(clippers[1].Get());
    ClipperRegistry::Register(nullptr);
    ClipperRegistry::Unregister(clippers[0].Get());
    // Called directly, so clipping is checked without a canvas pass.
    ClipperRegistry::get_instance()->Cull();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"clip C", "clip B"}));
    // A left the set above, so this also covers unregistering an absent clipper.
    ClipperRegistry::Unregister(clippers[0].Get());
    ClipperRegistry::Unregister(clippers[1].Get());
    ClipperRegistry::Unregister(clippers[2].Get());
}

TEST(ClippingTest, RectanglesIntersectToTheirOverlapOrToNothing)
{
    uitest::EnsureUIToolkitEnvironment();
    // Rectangles are x, y, width, height. In the first case the overlap starts at max(0, 50) = 50
    // and ends at min(100, 150) = 100, so it is 50 wide. Rectangles that only touch keep the
    // shared edge, with width 0 and height 10; ones that are apart give the zero rectangle at the
    // origin.
    const struct
    {
        Rect a;
        Rect b;
        Rect expected;
    } cases[] = {
        {Rect(0, 0, 100, 100), Rect(50, 50, 100, 100), Rect(50, 50, 50, 50)},
        {Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), Rect(10, 0, 0, 10)},
        {Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), Rect(0, 0, 0, 0)},
        {Rect(5, 5, 10, 10), Rect(0, 0, 100, 100), Rect(5, 5, 10, 10)},
    };
    for (const auto& c : cases)
    {
        const Rect r = Clipping::RectIntersect(c.a, c.b);
        EXPECT_EQ(r.get_x(), c.expected.get_x());
        EXPECT_EQ(r.get_y(), c.expected.get_y());
        EXPECT_EQ(r.get_width(), c.expected.get_width());
        EXPECT_EQ(r.get_height(), c.expected.get_height());
    }
}
} // namespace
