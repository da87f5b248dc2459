#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "Tools/BundleMaker/Tests/CanvasMesaTestSupport.h"
#include "Tools/BundleMaker/Tests/UI/ToolkitMesaTestSupport.h"

// Masks of the UI toolkit on an overlay canvas made in code, through frames of
// the canvas road (the toolkit's rebuild in the canvas update, the batches,
// the overlay draw) on the OpenGL ES device over Mesa's software driver with
// the made "UI/Default" shader: two stencil masks, one drawing its graphic and
// one hiding it, and a rect mask, each over a raw image; held against the
// reference image beside this file and checked at known pixels on its own.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

constexpr int kMaskFrameWidth = 64;
constexpr int kMaskFrameHeight = 48;
const ColorRGBAf kMaskFrameClear(0.10f, 0.15f, 0.25f, 1.0f);

// Left: a shown mask with a larger graphic inside it. Middle: a hidden mask
// with a smaller graphic inside it. Right: a rect mask with a larger graphic
// inside it.
const PixelQuad kShownMask = {4, 10, 20, 38};
const PixelQuad kUnderShown = {1, 4, 23, 44};
const PixelQuad kHiddenMask = {25, 10, 41, 38};
const PixelQuad kUnderHidden = {29, 16, 37, 32};
const PixelQuad kRectMask = {46, 10, 60, 38};
const PixelQuad kUnderRectMask = {43, 4, 63, 44};
const PixelQuad kDisplay = {0, 0, kMaskFrameWidth, kMaskFrameHeight};

const Rgba kGrey = {120, 120, 120, 255};
const Rgba kMaskRed = {220, 40, 30, 255};
const Rgba kMaskGreen = {40, 200, 60, 255};
const Rgba kMaskBlue = {40, 60, 230, 255};
const Rgba kMaskWhite = {255, 255, 255, 255};

bool NearPixel(const Rgba& p, const Rgba& q)
{
    return std::abs(p.r - q.r) <= 1 && std::abs(p.g - q.g) <= 1 && std::abs(p.b - q.b) <= 1;
}

class CanvasMaskingMesaTest : public CanvasMesaTest
{
protected:
    CanvasMaskingMesaTest() { SetFrameSize(kMaskFrameWidth, kMaskFrameHeight); }

    void SetUp() override
    {
        CanvasMesaTest::SetUp();
        if (Stopped())
            return;
        toolkitmesa::EnsureToolkitOverTheEngine();
        // Behaviours are enabled, and their hooks run, while the world plays.
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        ve::UI::StencilMaterial::ClearAll();
        CanvasMesaTest::TearDown();
    }

    // Placed over its quad, `parent` being the parent's quad.
    static void Place(GameObject& object, const PixelQuad& quad, const PixelQuad& parent)
    {
        RectTransform& rect = static_cast<RectTransform&>(object.GetTransform());
        rect.SetSizeDelta(Vector2f(static_cast<float>(quad.x1 - quad.x0), static_cast<float>(quad.y1 - quad.y0)));
        rect.SetAnchoredPosition(Vector2f((quad.x0 + quad.x1 - parent.x0 - parent.x1) * 0.5f, (quad.y0 + quad.y1 - parent.y0 - parent.y1) * 0.5f));
    }
    template <class T> static Ref<T> AddScript(GameObject& object)
    {
        MonoBehaviour& behaviour = toolkitmesa::AddToolkitScript(object, T::StaticClass());
        return managed::Cast<T>(GetOrCreateScriptingWrapper(&behaviour).Get());
    }
    // An active raw image of the white texture in the colour, under the parent.
    Ref<ve::UI::RawImage> MakeImage(const char* name, GameObject& parent, const PixelQuad& quad, const PixelQuad& parentQuad,
                                    const Rgba& colour, Texture2D& white)
    {
        GameObject& object = MakeUIObject(name, &parent);
        Place(object, quad, parentQuad);
        Add<CanvasRenderer>(object, "CanvasRenderer");
        Ref<ve::UI::RawImage> image = AddScript<ve::UI::RawImage>(object);
        image->set_texture(managed::Cast<ve::Texture>(GetOrCreateScriptingWrapper(&white).Get()).Get());
        image->set_color(ve::Color(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f));
        object.Activate();
        return image;
    }
    static GameObject& ObjectOf(ve::Component& component)
    {
        return *static_cast<GameObject*>(component.get_gameObject()->GetCachedPtr());
    }
    // One frame of the player's canvas systems and overlay hook on the
    // cleared target.
    std::vector<uint8_t> DrawFrame()
    {
        m_Device->Clear(7, kMaskFrameClear, 1.0f, 0);
        const PlayerServices& hooks = GetPlayerServices();
        EXPECT_NE(GetCanvasManager(), nullptr);
        if (GetCanvasManager() == nullptr)
            return {};
        UpdateCanvasRectTransformsSystem();
        UpdateCanvasesSystem();
        hooks.drawOverlay(0);
        return ReadFrame();
    }
};

TEST_F(CanvasMaskingMesaTest, MasksHideWhatLiesOutsideThemAndRectMasksClip)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    Texture2D& white = MakeTexture({kMaskWhite, kMaskWhite, kMaskWhite, kMaskWhite});

    GameObject& root = MakeUIObject("Canvas", nullptr);
    Add<Canvas>(root, "Canvas").SetRenderMode(Canvas::kScreenSpaceOverlay);
    root.Activate();

    Ref<ve::UI::RawImage> shown = MakeImage("ShownMask", root, kShownMask, kDisplay, kGrey, white);
    AddScript<ve::UI::Mask>(ObjectOf(*shown));
    MakeImage("UnderShown", ObjectOf(*shown), kUnderShown, kShownMask, kMaskRed, white);

    Ref<ve::UI::RawImage> hidden = MakeImage("HiddenMask", root, kHiddenMask, kDisplay, kGrey, white);
    AddScript<ve::UI::Mask>(ObjectOf(*hidden))->set_showMaskGraphic(false);
    MakeImage("UnderHidden", ObjectOf(*hidden), kUnderHidden, kHiddenMask, kMaskGreen, white);

    GameObject& rectMaskObject = MakeUIObject("RectMask", &root);
    Place(rectMaskObject, kRectMask, kDisplay);
    AddScript<ve::UI::RectMask2D>(rectMaskObject);
    rectMaskObject.Activate();
    Ref<ve::UI::RawImage> underRectMask = MakeImage("UnderRectMask", rectMaskObject, kUnderRectMask, kRectMask, kMaskBlue, white);

    BindClearedTarget(kMaskFrameClear);
    const std::vector<uint8_t> frame = DrawFrame();
    EXPECT_EQ(console.text, "");

    const Rgba clear = {static_cast<int>(std::lround(kMaskFrameClear.r * 255.0f)), static_cast<int>(std::lround(kMaskFrameClear.g * 255.0f)),
                        static_cast<int>(std::lround(kMaskFrameClear.b * 255.0f)), 255};
    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"inside the shown mask", kShownMask.CentreX(), kShownMask.CentreY(), kMaskRed},
        {"inside the shown mask, by its left edge", kShownMask.x0, kShownMask.CentreY(), kMaskRed},
        {"left of the shown mask", kUnderShown.x0 + 1, kShownMask.CentreY(), clear},
        {"below the shown mask", kShownMask.CentreX(), kUnderShown.y0 + 1, clear},
        {"above the shown mask", kShownMask.CentreX(), kUnderShown.y1 - 1, clear},
        {"right of the shown mask", kShownMask.x1, kShownMask.CentreY(), clear},
        {"inside the hidden mask's graphic", kUnderHidden.CentreX(), kUnderHidden.CentreY(), kMaskGreen},
        {"the hidden mask's own pixels", kHiddenMask.x0 + 1, kHiddenMask.CentreY(), clear},
        {"the hidden mask's own pixels, above", kHiddenMask.CentreX(), kHiddenMask.y1 - 2, clear},
        {"inside the rect mask", kRectMask.CentreX(), kRectMask.CentreY(), kMaskBlue},
        {"inside the rect mask, by its left edge", kRectMask.x0, kRectMask.CentreY(), kMaskBlue},
        {"left of the rect mask", kUnderRectMask.x0 + 1, kRectMask.CentreY(), clear},
        {"right of the rect mask", kRectMask.x1, kRectMask.CentreY(), clear},
        {"below the rect mask", kRectMask.CentreX(), kUnderRectMask.y0 + 1, clear},
    };
    for (const Probe& probe : probes)
    {
        const Rgba p = Pixel(frame, probe.x, probe.y);
        EXPECT_TRUE(NearPixel(p, probe.expected)) << probe.what << " at (" << probe.x << ", " << probe.y << ") is " << p.r << "," << p.g
                                                  << "," << p.b << ", expected " << probe.expected.r << "," << probe.expected.g << ","
                                                  << probe.expected.b;
    }
    // Every pixel of the larger graphics outside their masks, and of the
    // hidden mask outside its graphic, keeps the clear colour.
    int leaked = 0;
    const auto countLeaks = [&](const PixelQuad& drawn, const PixelQuad& kept)
    {
        for (int y = drawn.y0; y < drawn.y1; ++y)
            for (int x = drawn.x0; x < drawn.x1; ++x)
                if (x < kept.x0 || x >= kept.x1 || y < kept.y0 || y >= kept.y1)
                    leaked += !NearPixel(Pixel(frame, x, y), clear);
    };
    countLeaks(kUnderShown, kShownMask);
    countLeaks(kHiddenMask, kUnderHidden);
    countLeaks(kUnderRectMask, kRectMask);
    EXPECT_EQ(leaked, 0);
    EXPECT_FALSE(static_cast<CanvasRenderer*>(underRectMask->get_canvasRenderer()->GetCachedPtr())->GetCull());

    ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kMaskFrameWidth, kMaskFrameHeight), kMaskFrameWidth,
                                            kMaskFrameHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/CanvasMaskingMesaTests.png",
                                            "CanvasMaskingMesaTests");

    // The next frame draws the same, from the renderers' kept clip
    // rectangles and the stencil copies in use.
    EXPECT_TRUE(DrawFrame() == frame);
    DestroyTarget();
}
} // namespace
