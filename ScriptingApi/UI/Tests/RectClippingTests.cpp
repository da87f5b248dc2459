#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/CanvasRectCalculator.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::Rect;
using VeltoEngine::RectTransform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::UI::CanvasRectCalculator;
using VeltoEngine::UI::Clipping;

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

class RectClippingTest : public uitest::UIToolkitTest
{
};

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
    canvasRect->set_position(Vector3{100.0f, 50.0f, 0.0f});
    canvasRect->set_localScale(Vector3{2.0f, 2.0f, 1.0f});
    Ref<RectTransform> panelRect = Shell<RectTransform>(&panel.GetTransform());
    panelRect->set_anchorMin(Vector2{0.5f, 0.5f});
    panelRect->set_anchorMax(Vector2{0.5f, 0.5f});
    panelRect->set_sizeDelta(Vector2{40.0f, 20.0f});
    panelRect->set_anchoredPosition(Vector2{10.0f, -5.0f});

    Ref<CanvasRectCalculator> calculator = managed::New<CanvasRectCalculator>();
    // The canvas's own scale and position fall away: the panel's rectangle
    // in the canvas's local space.
    ExpectRect(calculator->GetCanvasRect(panelRect.Get(), Shell<VeltoEngine::Canvas>(&canvas).Get()), Rect(-10.0f, -15.0f, 40.0f, 20.0f));
    ExpectRect(calculator->GetCanvasRect(panelRect.Get(), nullptr), Rect());
}
} // namespace
