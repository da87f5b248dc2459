#include <limits>

#include "ScriptingApi/UI/LayoutFitters.h"
#include "ScriptingApi/UI/LayoutGroups.h"
#include "ScriptingApi/UI/Tests/LayoutGroupTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::Vector2;
using VeltoEngine::UI::AspectRatioFitter;
using VeltoEngine::UI::ContentSizeFitter;
using VeltoEngine::UI::HorizontalLayoutGroup;
using AspectMode = AspectRatioFitter::AspectMode;
using FitMode = ContentSizeFitter::FitMode;
using uitest::LayoutGroupTest;

using LayoutFitterTest = LayoutGroupTest;

TEST_F(LayoutFitterTest, AContentSizeFitterSizesToItsObjectsElementsInTheControlPass)
{
    struct Case
    {
        const char* name;
        FitMode horizontal;
        FitMode vertical;
        bool stretched; // anchors across the parent's width
        bool withGroup;
        Vector2 sizeDelta;
    };
    // In a 500 x 400 parent: a row with padding 5 and 5, spacing 10 and three
    // children of width 50 to 100 and height 20 to 40.
    const Case cases[] = {
        {"unconstrained", FitMode::Unconstrained, FitMode::Unconstrained, false, true, {77.0f, 33.0f}},
        {"unconstrained, stretched", FitMode::Unconstrained, FitMode::Unconstrained, true, true, {77.0f, 33.0f}},
        {"preferred width", FitMode::PreferredSize, FitMode::Unconstrained, false, true, {330.0f, 33.0f}},
        {"preferred width, stretched", FitMode::PreferredSize, FitMode::Unconstrained, true, true, {330.0f - 500.0f, 33.0f}},
        {"minimum width", FitMode::MinSize, FitMode::Unconstrained, false, true, {180.0f, 33.0f}},
        {"both preferred", FitMode::PreferredSize, FitMode::PreferredSize, false, true, {330.0f, 40.0f}},
        {"minimum height", FitMode::Unconstrained, FitMode::MinSize, false, true, {77.0f, 20.0f}},
        {"minimum without elements", FitMode::MinSize, FitMode::MinSize, false, false, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& parent = MakeUIObject("Parent");
        SetSize(parent, 500.0f, 400.0f);
        GameObject& object = MakeUIObject("Fitted", &parent);
        if (c.stretched)
        {
            Rect(object)->set_anchorMin(Vector2(0.0f, 0.5f));
            Rect(object)->set_anchorMax(Vector2(1.0f, 0.5f));
        }
        Rect(object)->set_sizeDelta(Vector2(77.0f, 33.0f));
        // The group is added after the fitter: the fitter still runs first.
        Ref<ContentSizeFitter> fitter = AddComponent<ContentSizeFitter>(object);
        if (c.withGroup)
        {
            Ref<HorizontalLayoutGroup> group = AddComponent<HorizontalLayoutGroup>(object);
            group->set_spacing(10.0f);
            SetPadding(group.Get(), 5, 5, 0, 0);
            for (int i = 0; i < 3; ++i)
                MakeSizedChild(object, 50.0f, 100.0f, 20.0f, 40.0f);
        }
        Settle();
        fitter->set_horizontalFit(c.horizontal);
        fitter->set_verticalFit(c.vertical);
        EXPECT_EQ(Rect(object)->get_sizeDelta().x, 77.0f);
        Pass();
        EXPECT_FLOAT_EQ(Rect(object)->get_sizeDelta().x, c.sizeDelta.x);
        EXPECT_FLOAT_EQ(Rect(object)->get_sizeDelta().y, c.sizeDelta.y);
        EXPECT_EQ(fitter->get_horizontalFit(), c.horizontal);
        EXPECT_EQ(Queued(), 0);
    }
}

TEST_F(LayoutFitterTest, AContentSizeFitterAsksForALayoutOnlyWhenSomethingChanged)
{
    GameObject& object = MakeUIObject("Fitted");
    ::MonoBehaviour& native = AddScript(object, ContentSizeFitter::StaticClass());
    Ref<ContentSizeFitter> fitter = Shell<ContentSizeFitter>(&native);
    EXPECT_EQ(Queued(), 1); // enabling
    Settle();
    fitter->set_horizontalFit(FitMode::Unconstrained);
    EXPECT_EQ(Queued(), 0);
    fitter->OnRectTransformDimensionsChange();
    EXPECT_EQ(Queued(), 1);
    Settle();
    native.SetEnabled(false);
    fitter->set_verticalFit(FitMode::PreferredSize);
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(fitter->get_verticalFit(), FitMode::PreferredSize);
}

TEST_F(LayoutFitterTest, AnAspectRatioFitterAppliesItselfAtOnce)
{
    struct Case
    {
        const char* name;
        AspectMode mode;
        bool underParent;
        Vector2 startSize;
        Vector2 size;
    };
    // Ratio 2, in a 400 x 400 parent unless said otherwise.
    const Case cases[] = {
        {"width controls height", AspectMode::WidthControlsHeight, true, {300.0f, 10.0f}, {300.0f, 150.0f}},
        {"height controls width", AspectMode::HeightControlsWidth, true, {10.0f, 100.0f}, {200.0f, 100.0f}},
        {"fit in parent", AspectMode::FitInParent, true, {10.0f, 10.0f}, {400.0f, 200.0f}},
        {"envelope parent", AspectMode::EnvelopeParent, true, {10.0f, 10.0f}, {800.0f, 400.0f}},
        {"fit without a parent", AspectMode::FitInParent, false, {10.0f, 10.0f}, {0.0f, 0.0f}},
        {"none", AspectMode::None, true, {10.0f, 20.0f}, {10.0f, 20.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& parent = MakeUIObject("Parent");
        SetSize(parent, 400.0f, 400.0f);
        GameObject& object = c.underParent ? MakeUIObject("Fitted", &parent) : MakeUIObject("Fitted");
        Rect(object)->set_sizeDelta(c.startSize);
        Rect(object)->set_anchoredPosition(Vector2(5.0f, 6.0f));
        Ref<AspectRatioFitter> fitter = AddComponent<AspectRatioFitter>(object);
        fitter->set_aspectRatio(2.0f);
        fitter->set_aspectMode(c.mode);
        EXPECT_FLOAT_EQ(Size(object, 0), c.size.x);
        EXPECT_FLOAT_EQ(Size(object, 1), c.size.y);
        if (c.mode == AspectMode::FitInParent || c.mode == AspectMode::EnvelopeParent)
        {
            // Stretched and centred on the parent.
            EXPECT_EQ(Rect(object)->get_anchorMin().x, 0.0f);
            EXPECT_EQ(Rect(object)->get_anchorMax().y, 1.0f);
            EXPECT_EQ(Rect(object)->get_anchoredPosition().x, 0.0f);
            EXPECT_EQ(Rect(object)->get_anchoredPosition().y, 0.0f);
        }
        if (!c.underParent)
        {
            EXPECT_EQ(Rect(object)->get_sizeDelta().x, 0.0f);
            EXPECT_EQ(Rect(object)->get_sizeDelta().y, 0.0f);
        }
        // Nothing waits for the layout.
        EXPECT_EQ(Queued(), 0);
    }
}

TEST_F(LayoutFitterTest, AnAspectRatioFitterFollowsItsRectangleAndIsAppliedWhenEnabled)
{
    GameObject& object = MakeUIObject("Fitted");
    Rect(object)->set_sizeDelta(Vector2(100.0f, 10.0f));
    ::MonoBehaviour& native = AddScript(object, AspectRatioFitter::StaticClass());
    Ref<AspectRatioFitter> fitter = Shell<AspectRatioFitter>(&native);
    fitter->set_aspectRatio(4.0f);
    fitter->set_aspectMode(AspectMode::WidthControlsHeight);
    EXPECT_FLOAT_EQ(Size(object, 1), 25.0f);
    // Its rectangle's new width: the hook derives the height again.
    Rect(object)->set_sizeDelta(Vector2(200.0f, 25.0f));
    fitter->OnRectTransformDimensionsChange();
    EXPECT_FLOAT_EQ(Size(object, 1), 50.0f);
    // Disabled, it leaves the rectangle alone until it is enabled again.
    native.SetEnabled(false);
    Rect(object)->set_sizeDelta(Vector2(40.0f, 3.0f));
    fitter->OnRectTransformDimensionsChange();
    EXPECT_FLOAT_EQ(Size(object, 1), 3.0f);
    native.SetEnabled(true);
    EXPECT_FLOAT_EQ(Size(object, 1), 10.0f);
}

TEST_F(LayoutFitterTest, AspectRatiosAreKeptPositiveAndAnEqualOneChangesNothing)
{
    GameObject& parent = MakeUIObject("Parent");
    SetSize(parent, 400.0f, 400.0f);
    GameObject& object = MakeUIObject("Fitted", &parent);
    Ref<AspectRatioFitter> fitter = AddComponent<AspectRatioFitter>(object);
    EXPECT_EQ(fitter->get_aspectRatio(), 1.0f);
    fitter->set_aspectRatio(2.0f);
    fitter->set_aspectMode(AspectMode::FitInParent);
    // Moved by hand; an equal ratio does not put it back.
    Rect(object)->set_anchoredPosition(Vector2(9.0f, 9.0f));
    fitter->set_aspectRatio(2.0f);
    EXPECT_EQ(Rect(object)->get_anchoredPosition().x, 9.0f);
    struct Case
    {
        const char* name;
        float value;
        float stored;
    };
    const Case cases[] = {
        {"zero", 0.0f, 0.001f},
        {"negative", -3.0f, 0.001f},
        {"NaN keeps the ratio", std::numeric_limits<float>::quiet_NaN(), 0.001f},
        {"positive", 0.5f, 0.5f},
        {"tiny", 0.0001f, 0.001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fitter->set_aspectRatio(c.value);
        EXPECT_EQ(fitter->get_aspectRatio(), c.stored);
    }
    // The smallest ratio in a square parent: as tall as the parent, one
    // thousandth as wide, centred.
    EXPECT_EQ(Rect(object)->get_sizeDelta().x, 400.0f * 0.001f - 400.0f);
    EXPECT_FLOAT_EQ(Size(object, 1), 400.0f);
    EXPECT_EQ(Rect(object)->get_anchoredPosition().x, 0.0f);
}
} // namespace
