/*
 * Checks how a scaler turns its settings and the screen's figures into a canvas's scale factor and
 * reference pixels per unit. A double installed through a seam stands in for the screen, so each
 * test picks the size, the dots per inch and the extra displays it needs. Setters only store; the
 * canvas is written when Frame runs the update or when the scaler is enabled or disabled. Tests
 * that loop over cases destroy each case's scaler, as a later frame would otherwise update it
 * again.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Host/ManagedRuntime/Class.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/CanvasScaler.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using VeltoEngine::Vector2;
using VeltoEngine::UI::CanvasScaler;
using ScaleMode = CanvasScaler::ScaleMode;
using MatchMode = CanvasScaler::ScreenMatchMode;
using Unit = CanvasScaler::PhysicalUnit;

// A screen of the given size and dots per inch, and displays from 1 on of
// their own rendering sizes.
class ScreenDouble : public VeltoEngine::ScreenQueries
{
public:
    int32_t ScreenWidth() override { return width; }
    int32_t ScreenHeight() override { return height; }
    float ScreenDpi() override { return dpi; }
    // The main screen is not in the list but is counted: an empty list gives 1, one entry gives 2.
    int32_t DisplayCount() override { return static_cast<int32_t>(displays.size()) + 1; }
    void DisplayRenderingSize(int32_t index, int32_t& w, int32_t& h) override
    {
        // Index 0 is the main screen and index 1 the first list entry. The index must stay below
        // DisplayCount, as the list is read without a bounds check.
        w = index == 0 ? width : displays[index - 1].first;
        h = index == 0 ? height : displays[index - 1].second;
    }

    int32_t width = 0;
    int32_t height = 0;
    float dpi = 0.0f;
    std::vector<std::pair<int32_t, int32_t>> displays;
};

class CanvasScalerTest : public uitest::UIToolkitTest
{
protected:
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride m_ScreenQueriesSeam;
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        // Installed by address, so a test may change m_Screen at any time and the next handling
        // sees the new figures.
        m_ScreenQueriesSeam.Install(&m_Screen);
    }
    void TearDown() override
    {
        UIToolkitTest::TearDown();
    }

    // A scaler on a new root canvas of the render mode.
    Ref<CanvasScaler> Scaler(Canvas*& canvas, int32_t mode = Canvas::kScreenSpaceOverlay)
    {
        // The canvas goes back through the reference parameter. The native component is kept in
        // m_LastScaler, which each call overwrites, so it names the newest scaler only.
        canvas = &MakeCanvas("Root", nullptr, mode);
        ::MonoBehaviour& native = AddScript(canvas->GetGameObject(), CanvasScaler::StaticClass());
        m_LastScaler = &native;
        return Shell<CanvasScaler>(&native);
    }
    // One frame's "Update" messages.
    static void Frame() { GetBehaviourManager().Update(); }

    // Size and dots per inch start at zero; a test whose scale mode reads them has to set them
    // first.
    ScreenDouble m_Screen;
    ::MonoBehaviour* m_LastScaler = nullptr;
};

TEST_F(CanvasScalerTest, ScreenSizeModesScaleByTheReferenceResolution)
{
    // Each scale comes from two ratios, screen to reference. For 1920x1440 over 1280x720 they are
    // 1.5 in width and 2 in height.
    const struct
    {
        Vector2 reference;
        int32_t width, height;
        // Expand takes the smaller ratio and Shrink the larger, so 1.5 and 2 give 1.5 and 2 in
        // turn. Both leave the match value aside.
        MatchMode mode;
        // The mix is made between logarithms: 0.25 gives 1.5^0.75 * 2^0.25, about 1.61185. Ratios
        // of 2 and 0.5 at one half therefore cancel to exactly 1, where a plain average would give
        // 1.25. A match of 1.7 is held to 1 and gives the height ratio, 2.
        float match;
        float scale;
    } cases[] = {
        {{1280, 720}, 1920, 1440, MatchMode::MatchWidthOrHeight, 0.0f, 1.5f},
        {{1280, 720}, 1920, 1440, MatchMode::MatchWidthOrHeight, 1.0f, 2.0f},
        {{1280, 720}, 1920, 1440, MatchMode::MatchWidthOrHeight, 0.25f, 1.61185f},
        {{1280, 720}, 1920, 1440, MatchMode::MatchWidthOrHeight, 1.7f, 2.0f},
        {{1280, 720}, 1920, 1440, MatchMode::Expand, 0.0f, 1.5f},
        {{1280, 720}, 1920, 1440, MatchMode::Shrink, 0.0f, 2.0f},
        {{800, 600}, 1600, 600, MatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
        {{800, 600}, 1600, 300, MatchMode::MatchWidthOrHeight, 0.5f, 1.0f},
        {{800, 600}, 1600, 600, MatchMode::Expand, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << static_cast<int>(c.mode) << " match " << c.match);
        m_Screen.width = c.width;
        m_Screen.height = c.height;
        Canvas* canvas = nullptr;
        Ref<CanvasScaler> scaler = Scaler(canvas);
        scaler->set_uiScaleMode(ScaleMode::ScaleWithScreenSize);
        scaler->set_referenceResolution(c.reference);
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.match);
        // This mode hands the setting on unscaled, so the canvas must show 64 in every case.
        scaler->set_referencePixelsPerUnit(64.0f);
        Frame();
        EXPECT_NEAR(canvas->GetScaleFactor(), c.scale, 1e-5f);
        EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 64.0f);
        // Only the scaler is destroyed, not its canvas. That is enough to keep it out of the next
        // case's frame, which has other screen figures.
        DestroyObjectImmediate(m_LastScaler);
    }
}

TEST_F(CanvasScalerTest, PhysicalSizeDividesTheScreenDpiByTheUnit)
{
    // The scale is dots per inch over units per inch: 254 / 25.4 gives 10 for millimetres, and 120
    // / 6 gives 20 for picas.
    const struct
    {
        float dpi;
        // Used only where the screen reports 0 dots per inch. The picas case therefore works with
        // 120, while the cases with 254 ignore their 96.
        float fallback;
        Unit unit;
        float scale;
        // The default 100 pixels per unit times units per inch, over the default sprite figure of
        // 96. Points give 100 * 72 / 96 = 75, picas 100 * 6 / 96 = 6.25. The screen's own dots per
        // inch play no part.
        float referencePixelsPerUnit;
    } cases[] = {
        {254.0f, 96.0f, Unit::Millimeters, 10.0f, 26.4583f},
        {0.0f, 120.0f, Unit::Picas, 20.0f, 6.25f},
        {326.0f, 96.0f, Unit::Points, 326.0f / 72.0f, 75.0f},
        {0.0f, 96.0f, Unit::Inches, 96.0f, 100.0f / 96.0f},
        {254.0f, 96.0f, Unit::Centimeters, 100.0f, 100.0f * 2.54f / 96.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dpi " << c.dpi << " unit " << static_cast<int>(c.unit));
        m_Screen.dpi = c.dpi;
        Canvas* canvas = nullptr;
        Ref<CanvasScaler> scaler = Scaler(canvas);
        scaler->set_uiScaleMode(ScaleMode::ConstantPhysicalSize);
        scaler->set_fallbackScreenDPI(c.fallback);
        scaler->set_physicalUnit(c.unit);
        Frame();
        EXPECT_NEAR(canvas->GetScaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas->GetReferencePixelsPerUnit(), c.referencePixelsPerUnit, 1e-4f);
        DestroyObjectImmediate(m_LastScaler);
    }
}

TEST_F(CanvasScalerTest, OnlyARootCanvasIsHandledAndAWorldCanvasFollowsItsDynamicPixels)
{
    // Twice the default reference of 800x600, so a world canvas that obeyed the screen-size mode
    // would show 2 instead of the 3 expected below.
    m_Screen.width = 1600;
    m_Screen.height = 1200;
    Canvas* world = nullptr;
    Ref<CanvasScaler> worldScaler = Scaler(world, Canvas::kWorldSpace);
    worldScaler->set_uiScaleMode(ScaleMode::ScaleWithScreenSize);
    worldScaler->set_dynamicPixelsPerUnit(3.0f);
    worldScaler->set_referencePixelsPerUnit(50.0f);

    Canvas& root = MakeCanvas("Outer");
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    Ref<CanvasScaler> nestedScaler = Shell<CanvasScaler>(&AddScript(nested.GetGameObject(), CanvasScaler::StaticClass()));
    // A factor of 4 differs from every other value here, so a write by the nested scaler would be
    // noticed on the root.
    nestedScaler->set_scaleFactor(4.0f);
    Frame();
    EXPECT_EQ(world->GetScaleFactor(), 3.0f);
    EXPECT_EQ(world->GetReferencePixelsPerUnit(), 50.0f);
    EXPECT_EQ(root.GetScaleFactor(), 1.0f) << "the nested scaler writes nothing, to its root neither";
}

TEST_F(CanvasScalerTest, ATargetDisplayAboveZeroUsesThatDisplaysRenderingSize)
{
    m_Screen.width = 800;
    m_Screen.height = 600;
    // The one extra display is three times the 800x600 reference in both directions, which makes
    // its scale 3.
    m_Screen.displays = {{2400, 1800}};
    const struct
    {
        int32_t display;
        // Display 2 does not exist, as the count is 2 and the last index 1. The main screen's size
        // is used instead, and the scale is 1 again.
        float scale;
    } cases[] = {{0, 1.0f}, {1, 3.0f}, {2, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.display);
        Canvas* canvas = nullptr;
        Ref<CanvasScaler> scaler = Scaler(canvas);
        canvas->SetTargetDisplay(c.display);
        scaler->set_uiScaleMode(ScaleMode::ScaleWithScreenSize);
        Frame();
        EXPECT_EQ(canvas->GetScaleFactor(), c.scale);
        DestroyObjectImmediate(m_LastScaler);
    }
}

TEST_F(CanvasScalerTest, DisablingRestoresOneAndAHundredAndEnablingReapplies)
{
    Canvas* canvas = nullptr;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    scaler->set_scaleFactor(2.0f);
    scaler->set_referencePixelsPerUnit(32.0f);
    Frame();
    // An assert, because the return to 1 below proves nothing unless 2 was applied first.
    ASSERT_EQ(canvas->GetScaleFactor(), 2.0f);

    m_LastScaler->SetEnabled(false);
    // Read with no frame in between: disabling itself writes 1 and 100 to the canvas.
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    // The settings stayed in the scaler while it was off, so 2 and 32 come back without being set
    // again.
    m_LastScaler->SetEnabled(true);
    EXPECT_EQ(canvas->GetScaleFactor(), 2.0f) << "applied by the enable hook, before any frame";
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 32.0f);
}

TEST_F(CanvasScalerTest, TheCanvasIsWrittenOnlyWhenAValueChanges)
{
    Canvas* canvas = nullptr;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    scaler->set_scaleFactor(2.0f);
    Frame();
    ASSERT_EQ(canvas->GetScaleFactor(), 2.0f);

    // Written behind the scaler's back: an unchanged result writes nothing.
    canvas->SetScaleFactor(7.0f);
    // The result is 2 once more, equal to the last one written, while the canvas holds 7. The
    // comparison is thus with the scaler's remembered value, not with what the canvas has now.
    Frame();
    EXPECT_EQ(canvas->GetScaleFactor(), 7.0f);
    scaler->set_scaleFactor(2.5f);
    EXPECT_EQ(canvas->GetScaleFactor(), 7.0f) << "a setting waits for the next handling";
    // Now the result, 2.5, differs from the remembered 2, so the canvas is written and the foreign
    // 7 is lost.
    Frame();
    EXPECT_EQ(canvas->GetScaleFactor(), 2.5f);
}

TEST_F(CanvasScalerTest, SettersClampAndStoreTheRestPlainly)
{
    Canvas* canvas = nullptr;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    // Defaults of a new component. Other tests lean on them without setting them, such as the
    // 800x600 reference, the 100 pixels per unit and the sprite figure of 96.
    EXPECT_EQ(scaler->get_uiScaleMode(), ScaleMode::ConstantPixelSize);
    EXPECT_EQ(scaler->get_referencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(scaler->get_scaleFactor(), 1.0f);
    EXPECT_EQ(scaler->get_referenceResolution().x, 800.0f);
    EXPECT_EQ(scaler->get_referenceResolution().y, 600.0f);
    EXPECT_EQ(scaler->get_screenMatchMode(), MatchMode::MatchWidthOrHeight);
    EXPECT_EQ(scaler->get_matchWidthOrHeight(), 0.0f);
    EXPECT_EQ(scaler->get_physicalUnit(), Unit::Points);
    EXPECT_EQ(scaler->get_fallbackScreenDPI(), 96.0f);
    EXPECT_EQ(scaler->get_defaultSpriteDPI(), 96.0f);
    EXPECT_EQ(scaler->get_dynamicPixelsPerUnit(), 1.0f);

    // The two setters have different floors, 0.01 for the scale factor and 1 for the sprite
    // figure. A value of 0.5 shows this: it is kept as a scale but raised to 1 as a sprite figure.
    const struct
    {
        float value;
        float scaleFactor;
        float spriteDpi;
    } cases[] = {{-3.0f, 0.01f, 1.0f}, {0.0f, 0.01f, 1.0f}, {0.5f, 0.5f, 1.0f}, {5.0f, 5.0f, 5.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        scaler->set_scaleFactor(c.value);
        scaler->set_defaultSpriteDPI(c.value);
        EXPECT_EQ(scaler->get_scaleFactor(), c.scaleFactor);
        EXPECT_EQ(scaler->get_defaultSpriteDPI(), c.spriteDpi);
    }
    // Each component is kept at least 0.00001 away from zero, because the screen size is later
    // divided by it. The sign survives, so -0.000001 becomes -0.00001, while negative zero counts
    // as zero and turns positive. Larger values pass as they are, negative ones included.
    const struct
    {
        Vector2 value;
        Vector2 stored;
    } resolutions[] = {
        {{0.0f, -0.000001f}, {0.00001f, -0.00001f}},
        {{-0.0f, 0.00001f}, {0.00001f, 0.00001f}},
        {{-2.0f, 3.0f}, {-2.0f, 3.0f}},
    };
    for (const auto& r : resolutions)
    {
        SCOPED_TRACE(testing::Message() << r.value.x << ", " << r.value.y);
        scaler->set_referenceResolution(r.value);
        EXPECT_EQ(scaler->get_referenceResolution().x, r.stored.x);
        EXPECT_EQ(scaler->get_referenceResolution().y, r.stored.y);
    }
}

TEST_F(CanvasScalerTest, SettingsSerializeInOrderWithTheirTooltips)
{
    // The order of this table is part of the check: entry i is compared with the class's field i,
    // so moving or inserting a field among these fails the test.
    const struct
    {
        const char* name;
        const char* tooltip;
    } fields[] = {
        {"m_UiScaleMode", "Determines how UI elements in the Canvas are scaled."},
        {"m_ReferencePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI."},
        {"m_ScaleFactor", "Scales all UI elements in the Canvas by this factor."},
        {"m_ReferenceResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, "
         "the UI will be scaled down. This is done in accordance with the Screen Match Mode."},
        {"m_ScreenMatchMode",
         "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution."},
        {"m_MatchWidthOrHeight", "Determines if the scaling is using the width or height as reference, or a mix in between."},
        {"m_PhysicalUnit", "The physical unit to specify positions and sizes in."},
        {"m_FallbackScreenDPI", "The DPI to assume if the screen DPI is not known."},
        {"m_DefaultSpriteDPI",
         "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' "
         "setting."},
        {"m_DynamicPixelsPerUnit", "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."},
    };
    const managed::Class* klass = CanvasScaler::StaticClass();
    const auto& described = klass->GetFields();
    // More fields may follow the listed ones, but fewer would make the loop read past the end.
    ASSERT_GE(described.size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i)
    {
        SCOPED_TRACE(fields[i].name);
        const managed::Field* field = described[i];
        EXPECT_STREQ(field->GetName(), fields[i].name);
        EXPECT_TRUE(field->HasAttribute(managed::SerializeFieldAttribute::StaticClass()));
        const managed::CustomAttribute* tooltip = field->FindAttribute(VeltoEngine::HoverTextAttribute::StaticClass());
        // Stops here on a missing tooltip, since the next line reads through the pointer.
        ASSERT_NE(tooltip, nullptr);
        EXPECT_STREQ(tooltip->text, fields[i].tooltip);
    }
    const managed::CustomAttribute* menu = klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->text, "Layout/Canvas Scaler");
}

TEST_F(CanvasScalerTest, WithoutACanvasNothingIsWrittenOrReported)
{
    // Watches from the start, so the log check at the end covers both halves: a scaler that never
    // had a canvas and one that lost it.
    uitest::ApiLogWatch log;
    GameObject& bare = MakeUIObject("Bare");
    ::MonoBehaviour& native = AddScript(bare, CanvasScaler::StaticClass());
    // The bare scaler goes through adding, one update and disabling, the three moments at which it
    // would write to a canvas.
    Frame();
    native.SetEnabled(false);

    Canvas* canvas = nullptr;
    Ref<CanvasScaler> scaler = Scaler(canvas);
    scaler->set_scaleFactor(3.0f);
    Frame();
    ASSERT_EQ(canvas->GetScaleFactor(), 3.0f);
    // The scaler outlives its canvas from here on, so a reference it took earlier now points to a
    // destroyed object.
    DestroyObjectImmediate(canvas);
    Frame();
    // Disabling would normally put 1 and 100 back on the canvas. With the canvas gone it has to
    // skip that quietly, with no exception and no log line.
    EXPECT_EQ(uitest::CallAndCatch([&] { m_LastScaler->SetEnabled(false); }), "");
    EXPECT_TRUE(log.Lines().empty());
}
} // namespace
