/*
 * Checks rectangle clipping from the overlap calculation up to masks working on graphics in a
 * canvas. The tests place masks and graphics by their lower-left corners, run a frame to make the
 * masks clip, and read the clip rectangle and cull state back from the native renderer. Cull
 * changes also land in one static list shared by the graphics of a test, which SetUp empties.
 * Expected rectangles are in the canvas's own space, so nested offsets have to be added up by
 * hand.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/CanvasRectCalculator.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::Rect;
using VeltoEngine::RectTransform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::UI::CanvasRectCalculator;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::Clipping;
using VeltoEngine::UI::IRectClippable;
using VeltoEngine::UI::Mask;
using VeltoEngine::UI::MaskableGraphic;
using VeltoEngine::UI::RectMask2D;

// Stands for a rect mask: only its canvas rectangle is asked.
class FixedRectMask final : public managed::Object
{
    MANAGED_CLASS(FixedRectMask, managed::Object)

public:
    Rect get_canvasRect() const { return m_Rect; }

    Rect m_Rect;
};

void FixedRectMask::Describe(managed::ClassBuilder<FixedRectMask>& d)
{
    d.Name("VeltoEngine.UITests", "FixedRectMask", "VeltoEngine.UITests.dll");
}
MANAGED_CLASS_DEFINE(FixedRectMask)

using MaskList = managed::Collections::Generic::List<Ref<FixedRectMask>>;

// A clip target that notes what it is told, as "clip x y w h" (or "clip
// off") and "cull x y w h valid|invalid".
class RecordingClippable final : public managed::Object, public IRectClippable
{
    MANAGED_CLASS(RecordingClippable, managed::Object)

public:
    // The tests hand this target to a mask directly through AddClippable, so it has no place in a
    // hierarchy and returns null for both its object and its transform.
    Ref<VeltoEngine::GameObject> get_gameObject() override { return nullptr; }
    void RecalculateClipping() override {}
    Ref<RectTransform> get_rectTransform() override { return nullptr; }
    void Cull(Rect clipRect, bool validRect) override { calls.push_back("cull " + Text(clipRect) + (validRect ? " valid" : " invalid")); }
    // The rectangle is left out when it is not valid, whereas Cull writes it in both cases; an
    // empty overlap therefore reads "clip off" followed by "cull 0 0 0 0 invalid".
    void SetClipRect(Rect clipRect, bool validRect) override { calls.push_back(validRect ? "clip " + Text(clipRect) : "clip off"); }

    static std::string Text(Rect r)
    {
        // The cast drops the fraction, so 49.9 would read "49". The texts are exact only for whole
        // numbers, which the layouts here keep to.
        auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
        return n(r.get_x()) + " " + n(r.get_y()) + " " + n(r.get_width()) + " " + n(r.get_height());
    }

    std::vector<std::string> calls;
};

void RecordingClippable::Describe(managed::ClassBuilder<RecordingClippable>& d)
{
    d.Name("VeltoEngine.UITests", "RecordingClippable", "VeltoEngine.UITests.dll").Implements<IRectClippable>();
}
MANAGED_CLASS_DEFINE(RecordingClippable)

class RectClippingTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        CanvasUpdateRegistry::get_instance();
        // The list is static and outlives a test, so events of an earlier test would otherwise
        // show up in this one.
        CullEvents().clear();
    }

    // Lower-left corner at (x, y) from the parent's lower-left corner.
    void Place(GameObject& object, Rect r)
    {
        // With both anchors and the pivot at (0, 0), sizeDelta is the plain size and
        // anchoredPosition is the offset of the lower-left corner. Other anchors or another pivot
        // would make the rectangles in the tests mean something else.
        Ref<RectTransform> t = Shell<RectTransform>(&object.GetTransform());
        t->set_anchorMin(Vector2(0.0f, 0.0f));
        t->set_anchorMax(Vector2(0.0f, 0.0f));
        t->set_pivot(Vector2(0.0f, 0.0f));
        t->set_sizeDelta(Vector2(r.get_width(), r.get_height()));
        t->set_anchoredPosition(Vector2(r.get_x(), r.get_y()));
    }
    // A canvas whose own space starts at its lower-left corner, at the
    // world's origin.
    GameObject& Root(int32_t mode = ::Canvas::kScreenSpaceOverlay)
    {
        GameObject& object = MakeCanvas("Canvas", nullptr, mode).GetGameObject();
        Place(object, Rect(0, 0, 400, 400));
        return object;
    }
    // The object is placed before the script is added, so the mask starts out with its final
    // rectangle. The parent may itself be a mask's object, and the rectangle then counts from that
    // mask's corner.
    Ref<RectMask2D> MakeRectMask(const char* name, GameObject& parent, Rect r)
    {
        GameObject& object = MakeUIObject(name, &parent);
        Place(object, r);
        return Shell<RectMask2D>(&AddScript(object, RectMask2D::StaticClass()));
    }
    Ref<MaskableGraphic> MakeGraphic(const char* name, GameObject& parent, Rect r)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, parent);
        Place(renderer.GetGameObject(), r);
        Ref<MaskableGraphic> graphic = Shell<MaskableGraphic>(&AddScript(renderer.GetGameObject(), uitest::MaskedQuadGraphic::StaticClass()));
        // The graphics of a test share one list, so an event tells the new cull state but not
        // which graphic it came from.
        graphic->get_onCullStateChanged()->AddListener(
            VeltoEngine::Events::EventCallback<bool>::Create([](bool cull) { CullEvents().push_back(cull); }).Get());
        return graphic;
    }
    static GameObject& ObjectOf(VeltoEngine::Component& component)
    {
        // Goes from the managed component to the native game object behind it, which is what the
        // placing and making helpers take.
        return *static_cast<GameObject*>(component.get_gameObject()->GetCachedPtr());
    }
    static ::CanvasRenderer& NativeRenderer(MaskableGraphic& graphic)
    {
        return *static_cast<::CanvasRenderer*>(graphic.get_canvasRenderer()->GetCachedPtr());
    }
    // "off", or the renderer's clip rectangle as "x y w h".
    static std::string Clip(MaskableGraphic& graphic)
    {
        ::CanvasRenderer& renderer = NativeRenderer(graphic);
        // Asked first so that a rectangle left over from earlier clipping is not reported once
        // clipping is off.
        if (!renderer.GetRectClipping())
            return "off";
        const float* r = renderer.GetClipRect();
        return RecordingClippable::Text(Rect(r[0], r[1], r[2], r[3]));
    }
    static bool Culled(MaskableGraphic& graphic) { return NativeRenderer(graphic).GetCull(); }
    static std::vector<bool>& CullEvents()
    {
        // Kept in a function so that the listener, which captures nothing, can reach it from any
        // graphic.
        static std::vector<bool> s_Events;
        return s_Events;
    }
    // Sends the notice that precedes canvas rendering, and the masks do their clipping in answer
    // to it. Changes to a layout show up in Clip and Culled after this call.
    static void Frame() { VeltoEngine::Canvas::SendWillRenderCanvases(); }
};

// Compares floats exactly, which holds because the tests use values that floats represent without
// rounding.
void ExpectRect(Rect actual, Rect expected)
{
    EXPECT_EQ(actual.get_x(), expected.get_x());
    EXPECT_EQ(actual.get_y(), expected.get_y());
    EXPECT_EQ(actual.get_width(), expected.get_width());
    EXPECT_EQ(actual.get_height(), expected.get_height());
}

TEST_F(RectClippingTest, TheClipRectangleIsTheOverlapOfEveryMask)
{
    struct Case
    {
        const char* name;
        std::vector<Rect> masks;
        bool valid;
        Rect expected;
    };
    // For the nested masks, x runs from max(0, 50) = 50 to min(100, 150) = 100 and y from max(0,
    // -20) = 0 to min(100, 40) = 40, giving 50 by 40. The touching masks meet at x = 10 with a
    // width of zero, which does not count as an overlap.
    const Case cases[] = {
        {"no masks", {}, false, Rect()},
        {"one mask", {Rect(-10, -5, 20, 10)}, true, Rect(-10, -5, 20, 10)},
        {"nested masks", {Rect(0, 0, 100, 100), Rect(50, -20, 100, 60)}, true, Rect(50, 0, 50, 40)},
        {"touching masks", {Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)}, false, Rect()},
        {"disjoint masks", {Rect(0, 0, 10, 10), Rect(30, 30, 10, 10)}, false, Rect()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MaskList> masks = managed::New<MaskList>();
        for (const Rect& rect : c.masks)
        {
            Ref<FixedRectMask> mask = managed::New<FixedRectMask>();
            mask->m_Rect = rect;
            masks->Add(mask);
        }
        // Starts as the opposite of the expected value, so the check below passes only if the call
        // really writes the flag.
        bool valid = !c.valid;
        ExpectRect(Clipping::FindCullAndClipWorldRect(masks.Get(), valid), c.expected);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST_F(RectClippingTest, ARectTransformMeasuredInItsCanvasSpace)
{
    ::Canvas& canvas = MakeCanvas("Canvas", nullptr, ::Canvas::kWorldSpace);
    GameObject& canvasObject = canvas.GetGameObject();
    GameObject& panel = MakeUIObject("Panel", &canvasObject);
    Ref<RectTransform> canvasRect = Shell<RectTransform>(&canvasObject.GetTransform());
    // An offset and a scale that would both show in the result if the rectangle were measured in
    // world space.
    canvasRect->set_position(Vector3{100.0f, 50.0f, 0.0f});
    canvasRect->set_localScale(Vector3{2.0f, 2.0f, 1.0f});
    Ref<RectTransform> panelRect = Shell<RectTransform>(&panel.GetTransform());
    panelRect->set_anchorMin(Vector2{0.5f, 0.5f});
    panelRect->set_anchorMax(Vector2{0.5f, 0.5f});
    // The panel is centred 10 right of and 5 below the canvas centre, so it spans 10 - 20 = -10 to
    // 30 across and -5 - 10 = -15 to 5 upwards.
    panelRect->set_sizeDelta(Vector2{40.0f, 20.0f});
    panelRect->set_anchoredPosition(Vector2{10.0f, -5.0f});

    Ref<CanvasRectCalculator> calculator = managed::New<CanvasRectCalculator>();
    // The canvas's own scale and position fall away: the panel's rectangle
    // in the canvas's local space.
    ExpectRect(calculator->GetCanvasRect(panelRect.Get(), Shell<VeltoEngine::Canvas>(&canvas).Get()), Rect(-10.0f, -15.0f, 40.0f, 20.0f));
    // Without a canvas there is no space to measure in, and the result is the empty rectangle.
    ExpectRect(calculator->GetCanvasRect(panelRect.Get(), nullptr), Rect());
}
} // namespace

namespace
{
TEST_F(RectClippingTest, NestedRectMasksClipToTheirOverlap)
{
    GameObject& root = Root();
    Ref<RectMask2D> outer = MakeRectMask("Outer", root, Rect(0, 0, 100, 100));
    Ref<RectMask2D> inner = MakeRectMask("Inner", ObjectOf(*outer), Rect(50, 20, 100, 60));
    Ref<MaskableGraphic> underOuter = MakeGraphic("UnderOuter", ObjectOf(*outer), Rect(10, 10, 20, 20));
    // Its offset counts from the inner mask at (50, 20), so it covers 60 to 80 by 30 to 50 in the
    // canvas and lies inside both masks.
    Ref<MaskableGraphic> underInner = MakeGraphic("UnderInner", ObjectOf(*inner), Rect(10, 10, 20, 20));
    Frame();

    EXPECT_EQ(underOuter->ParentMask(), outer.Get());
    EXPECT_EQ(underInner->ParentMask(), inner.Get());
    ASSERT_EQ(inner->Clippers().GetCount(), 2);
    EXPECT_EQ(inner->Clippers().GetItem(0).Get(), outer.Get()) << "outermost first";
    EXPECT_EQ(inner->Clippers().GetItem(1).Get(), inner.Get());
    EXPECT_EQ(Clip(*underOuter), "0 0 100 100");
    // The inner mask reaches from 50 to 150, but the outer one ends at 100, which leaves a width
    // of 50. Its height, from 20 to 80, fits and stays 60.
    EXPECT_EQ(Clip(*underInner), "50 20 50 60");
    EXPECT_FALSE(Culled(*underOuter));
    EXPECT_FALSE(Culled(*underInner));
    // Neither graphic was ever culled, and arriving in the visible state raises no event.
    EXPECT_EQ(CullEvents(), std::vector<bool>{});
}

TEST_F(RectClippingTest, AGraphicScrolledOutOfItsMaskIsCulledUntilItComesBack)
{
    GameObject& root = Root();
    Ref<RectMask2D> mask = MakeRectMask("Mask", root, Rect(0, 0, 100, 100));
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*mask), Rect(10, 10, 20, 20));
    Frame();
    ASSERT_FALSE(Culled(*graphic));

    // The events are the whole list so far, since it is not cleared between steps. A step that
    // leaves the cull state as it was repeats the list of the step before.
    struct Step
    {
        float x;
        bool culled;
        std::vector<bool> events;
    };
    // The graphic is 20 wide and the mask ends at 100: at 150 it is well outside, at 100 it only
    // touches, and at 90 it covers 90 to 110 and overlaps again. The last step repeats the
    // position to show that no second event follows.
    const Step steps[] = {
        {150.0f, true, {true}},
        {100.0f, true, {true}}, // touching the mask's edge is not overlapping
        {90.0f, false, {true, false}},
        {90.0f, false, {true, false}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.x);
        Place(ObjectOf(*graphic), Rect(step.x, 10, 20, 20));
        Frame();
        EXPECT_EQ(Culled(*graphic), step.culled);
        EXPECT_EQ(CullEvents(), step.events);
    }
    // Scrolling moves the graphic only, so the clip rectangle is still that of the mask.
    EXPECT_EQ(Clip(*graphic), "0 0 100 100");
}

TEST_F(RectClippingTest, OnAWorldSpaceCanvasEachTargetIsCulledByItsOwnRectangle)
{
    GameObject& root = Root(::Canvas::kWorldSpace);
    Ref<RectTransform> rootTransform = Shell<RectTransform>(&root.GetTransform());
    // Moves and shrinks the canvas so that world coordinates differ from canvas coordinates; a
    // rectangle taken in world space would fail the checks below.
    rootTransform->set_position(Vector3{-30.0f, 20.0f, 5.0f});
    rootTransform->set_localScale(Vector3{0.5f, 0.5f, 1.0f});
    Ref<RectMask2D> mask = MakeRectMask("Mask", root, Rect(0, 0, 100, 100));
    Ref<MaskableGraphic> inside = MakeGraphic("Inside", ObjectOf(*mask), Rect(10, 10, 20, 20));
    // Starts at 120, beyond the mask's right edge at 100, while its sibling covers 10 to 30. Both
    // get the same clip rectangle, so only their own rectangles can tell them apart.
    Ref<MaskableGraphic> outside = MakeGraphic("Outside", ObjectOf(*mask), Rect(120, 10, 20, 20));
    Frame();

    // Both in the canvas's own space, whatever its place and scale.
    EXPECT_EQ(Clip(*inside), "0 0 100 100");
    EXPECT_EQ(Clip(*outside), "0 0 100 100");
    EXPECT_FALSE(Culled(*inside));
    EXPECT_TRUE(Culled(*outside));
}

// Runs the same layout twice, with sorting override as the only difference: a plain nested canvas
// leaves the mask in force, an overriding one cuts the graphic off from it.
TEST_F(RectClippingTest, AnOverrideSortingCanvasBetweenGraphicAndMaskStopsTheClipping)
{
    for (const bool overrideSorting : {false, true})
    {
        SCOPED_TRACE(overrideSorting ? "override sorting" : "nested canvas");
        GameObject& root = Root();
        Ref<RectMask2D> mask = MakeRectMask("Mask", root, Rect(0, 0, 100, 100));
        ::Canvas& nested = MakeCanvas("Nested", &ObjectOf(*mask));
        nested.SetOverrideSorting(overrideSorting);
        // Placed so that it is culled whenever the mask applies, which lets the cull state confirm
        // what the clip rectangle says.
        Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", nested.GetGameObject(), Rect(150, 10, 20, 20));
        Frame();
        EXPECT_EQ(graphic->ParentMask(), overrideSorting ? nullptr : mask.Get());
        EXPECT_EQ(Clip(*graphic), overrideSorting ? "off" : "0 0 100 100");
        EXPECT_EQ(Culled(*graphic), !overrideSorting);
    }
}

TEST_F(RectClippingTest, ARectMaskDoesNotClipTheGraphicOnItsOwnObject)
{
    GameObject& root = Root();
    Ref<RectMask2D> outer = MakeRectMask("Outer", root, Rect(0, 0, 100, 100));
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*outer), Rect(20, 20, 50, 50));
    // Added to the graphic's own object, so this mask and the graphic share a transform. The
    // graphic must still look for its mask further up, while its child finds this one.
    Ref<RectMask2D> own = Shell<RectMask2D>(&AddScript(ObjectOf(*graphic), RectMask2D::StaticClass()));
    Ref<MaskableGraphic> child = MakeGraphic("Child", ObjectOf(*graphic), Rect(5, 5, 10, 10));
    Frame();
    EXPECT_EQ(graphic->ParentMask(), outer.Get());
    EXPECT_EQ(Clip(*graphic), "0 0 100 100");
    EXPECT_EQ(child->ParentMask(), own.Get());
    // The own mask covers 20 to 70 both ways and lies within the outer 0 to 100, so the overlap is
    // the own mask's full rectangle.
    EXPECT_EQ(Clip(*child), "20 20 50 50");
}

TEST_F(RectClippingTest, DisablingARectMaskSwitchesClippingOffForItsTargets)
{
    GameObject& root = Root();
    Ref<RectMask2D> outer = MakeRectMask("Outer", root, Rect(0, 0, 100, 100));
    Ref<RectMask2D> inner = MakeRectMask("Inner", ObjectOf(*outer), Rect(50, 50, 50, 50));
    // Counted from the inner mask at (50, 50), this puts the graphic at 10 to 30 in the canvas:
    // outside the inner mask but inside the outer one. It must be culled first and become visible
    // once the inner mask is gone.
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*inner), Rect(-40, -40, 20, 20));
    Frame();
    ASSERT_EQ(Clip(*graphic), "50 50 50 50");
    ASSERT_TRUE(Culled(*graphic));
    // Drops the event from the first culling, so the list below holds only what disabling the mask
    // causes.
    CullEvents().clear();

    // The graphic goes to the next mask up at once, un-culled.
    inner->set_enabled(false);
    EXPECT_EQ(graphic->ParentMask(), outer.Get());
    // The new parent mask is already known, but it sends its rectangle only with the next frame,
    // so clipping is off in between.
    EXPECT_EQ(Clip(*graphic), "off");
    EXPECT_FALSE(Culled(*graphic));
    EXPECT_EQ(CullEvents(), std::vector<bool>{false});
    EXPECT_EQ(inner->ClipTargets().GetCount(), 0);
    Frame();
    EXPECT_EQ(Clip(*graphic), "0 0 100 100");

    // No mask is left above the graphic now, so a further frame has nothing to switch clipping
    // back on.
    outer->set_enabled(false);
    EXPECT_EQ(graphic->ParentMask(), nullptr);
    EXPECT_EQ(Clip(*graphic), "off");
    Frame();
    EXPECT_EQ(Clip(*graphic), "off");

    // Unmaskable graphics leave their mask too.
    outer->set_enabled(true);
    Frame();
    ASSERT_EQ(Clip(*graphic), "0 0 100 100");
    graphic->set_maskable(false);
    // Makes the graphic look for its mask again with the new setting; the checks follow without a
    // frame in between.
    graphic->RecalculateClipping();
    EXPECT_EQ(graphic->ParentMask(), nullptr);
    EXPECT_EQ(Clip(*graphic), "off");
}

TEST_F(RectClippingTest, TheClipRectangleIsSentOnlyWhenItChangedOrATargetJoined)
{
    GameObject& root = Root();
    Ref<RectMask2D> mask = MakeRectMask("Mask", root, Rect(0, 0, 100, 100));
    Ref<RecordingClippable> first = managed::New<RecordingClippable>();
    Ref<RecordingClippable> second = managed::New<RecordingClippable>();
    mask->AddClippable(first.Get());
    // Adding null must leave no trace: the frames below run as if the mask had a single target.
    mask->AddClippable(nullptr);
    Frame();
    Frame();
    // Two frames give one clip and two culls: the unchanged rectangle is not sent again, but this
    // target is still asked to cull in each frame.
    EXPECT_EQ(first->calls, (std::vector<std::string>{"clip 0 0 100 100", "cull 0 0 100 100 valid", "cull 0 0 100 100 valid"}));

    first->calls.clear();
    mask->AddClippable(second.Get());
    Frame();
    // The first target gets the same rectangle a second time, because a newcomer makes the mask
    // send it to its whole list and not just to the one that joined.
    EXPECT_EQ(first->calls, (std::vector<std::string>{"clip 0 0 100 100", "cull 0 0 100 100 valid"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"clip 0 0 100 100", "cull 0 0 100 100 valid"}));

    first->calls.clear();
    second->calls.clear();
    Place(ObjectOf(*mask), Rect(10, 0, 100, 100));
    // The leaving target is told to switch clipping off and hears nothing of the moved rectangle,
    // even though the mask was moved before the removal.
    mask->RemoveClippable(second.Get());
    mask->RemoveClippable(nullptr);
    Frame();
    EXPECT_EQ(first->calls, (std::vector<std::string>{"clip 10 0 100 100", "cull 10 0 100 100 valid"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"clip off"}));

    // A mask of no area clips to nothing and culls everything.
    first->calls.clear();
    Place(ObjectOf(*mask), Rect(10, 0, 0, 100));
    Frame();
    // The width is zero, so the overlap is not valid. The target still gets both calls, with the
    // emptied rectangle in place of the mask's position.
    EXPECT_EQ(first->calls, (std::vector<std::string>{"clip off", "cull 0 0 0 0 invalid"}));
}

TEST_F(RectClippingTest, AGraphicThatHasNotMovedUnderAnUnchangedRectangleIsNotCulledAgain)
{
    GameObject& root = Root();
    Ref<RectMask2D> mask = MakeRectMask("Mask", root, Rect(0, 0, 100, 100));
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*mask), Rect(10, 10, 20, 20));
    Frame();
    ASSERT_FALSE(Culled(*graphic));

    // A cull left set by someone else shows whether the test ran.
    NativeRenderer(*graphic).SetCull(true);
    // Clears the flags the renderer has gathered so far, so that the graphic counts as not moved
    // when the next frame looks at it.
    NativeRenderer(*graphic).ClearDirtyFlags();
    Frame();
    EXPECT_TRUE(Culled(*graphic)) << "not moved, same rectangle: the cull test is skipped";
    // Narrows the mask from 100 to 90. The graphic at 10 to 30 is still inside, so a cull test
    // that runs must undo the cull set by hand.
    Place(ObjectOf(*mask), Rect(0, 0, 90, 100));
    // Cleared again, so the changed rectangle is the only reason left for the cull test to run.
    NativeRenderer(*graphic).ClearDirtyFlags();
    Frame();
    EXPECT_FALSE(Culled(*graphic)) << "the rectangle changed";
}

TEST_F(RectClippingTest, ARectMaskMovedIntoAnotherClipsToTheirOverlap)
{
    GameObject& root = Root();
    Ref<RectMask2D> outer = MakeRectMask("Outer", root, Rect(0, 0, 100, 100));
    Ref<RectMask2D> moved = MakeRectMask("Moved", root, Rect(50, 50, 100, 100));
    Ref<MaskableGraphic> graphic = MakeGraphic("Graphic", ObjectOf(*moved), Rect(10, 10, 20, 20));
    Frame();
    // Before the move the mask stands alone, so its full size is used even though it reaches
    // beyond the other mask.
    ASSERT_EQ(Clip(*graphic), "50 50 100 100");

    // The engine's own move: the rect mask hears of it and finds its chain again.
    ASSERT_TRUE(ObjectOf(*moved).GetTransform().SetParent(&ObjectOf(*outer).GetTransform(), kWorldPositionStays));
    Frame();
    ASSERT_EQ(moved->Clippers().GetCount(), 2);
    EXPECT_EQ(moved->Clippers().GetItem(0).Get(), outer.Get());
    // The world position was kept, so the mask still covers 50 to 150 both ways. The outer mask
    // ends at 100, which cuts it to 50 by 50.
    EXPECT_EQ(Clip(*graphic), "50 50 50 50");
    EXPECT_EQ(graphic->ParentMask(), moved.Get());
}

TEST_F(RectClippingTest, RaycastsPassOnlyInsideAnEnabledMask)
{
    GameObject& root = Root();
    Ref<RectMask2D> rectMask = MakeRectMask("RectMask", root, Rect(0, 0, 100, 100));
    GameObject& maskObject = MakeUIObject("Mask", &root);
    Place(maskObject, Rect(200, 0, 100, 100));
    Ref<Mask> mask = Shell<Mask>(&AddScript(maskObject, Mask::StaticClass()));
    // The behaviour and the filter point to the same mask: one switches it off, the other asks it
    // about points.
    struct Case
    {
        const char* name;
        VeltoEngine::UIEvents::UIBehaviour* behaviour;
        VeltoEngine::IRaycastFilter* filter;
        Vector2 inside;
        Vector2 outside;
    };
    // The masks cover 0 to 100 and 200 to 300 across, so x = 150 lies between them and is outside
    // both.
    const Case cases[] = {
        {"rect mask", rectMask.Get(), rectMask.Get(), Vector2(50.0f, 50.0f), Vector2(150.0f, 50.0f)},
        {"mask", mask.Get(), mask.Get(), Vector2(250.0f, 50.0f), Vector2(150.0f, 50.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.filter->IsRaycastPointValid(c.inside, nullptr));
        EXPECT_FALSE(c.filter->IsRaycastPointValid(c.outside, nullptr));
        // Done last in each case, since the checks above need the mask enabled. The point that was
        // just refused must now pass.
        c.behaviour->set_enabled(false);
        EXPECT_TRUE(c.filter->IsRaycastPointValid(c.outside, nullptr)) << "a disabled mask lets everything through";
    }
}
} // namespace
