#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/UI.h"
#include "Tools/BundleMaker/Tests/CanvasMesaTestSupport.h"
#include "Tools/BundleMaker/Tests/UI/ToolkitMesaTestSupport.h"

// An image and a raw image of the UI toolkit on an overlay canvas made in
// code, through one frame of the canvas road (the toolkit's rebuild in the
// canvas update, the batches, the overlay draw) on the OpenGL ES device over
// Mesa's software driver with the made "UI/Default" shader; held against the
// reference image beside this file and checked at known pixels on its own.
// The managed runtime stays for the process, hence an executable of its own.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

constexpr int kFrameWidth = 96;
constexpr int kFrameHeight = 64;
const ColorRGBAf kClear(0.10f, 0.15f, 0.25f, 1.0f);

// A 40 x 40 sliced image of a 16 x 16 sprite with a 4-pixel border, its centre
// at (28, 32); a 32 x 32 raw image of a 2 x 2 texture, its centre at (72, 32).
const PixelQuad kImage = {8, 12, 48, 52};
const PixelQuad kRaw = {56, 16, 88, 48};
constexpr int kBorder = 4;

const Rgba kBorderColour = {230, 60, 40, 255};
const Rgba kCentreColour = {40, 180, 90, 255};
// Rows from the bottom: yellow, blue / magenta, light grey.
const Rgba kQuadrants[4] = {{250, 200, 30, 255}, {60, 90, 230, 255}, {200, 60, 200, 255}, {240, 240, 240, 255}};

class CanvasImageMesaTest : public CanvasMesaTest
{
protected:
    CanvasImageMesaTest() { SetFrameSize(kFrameWidth, kFrameHeight); }

    void SetUp() override
    {
        CanvasMesaTest::SetUp();
        if (Stopped())
            return;
        toolkitmesa::EnsureToolkitOverTheEngine();
    }

    // A graphic of the toolkit class on a new object under the parent,
    // placed over the quad (canvas space has its origin at the display's
    // centre).
    template <class G> Ref<G> MakeGraphic(const char* name, GameObject& parent, const PixelQuad& quad)
    {
        GameObject& object = MakeUIObject(name, &parent);
        Add<CanvasRenderer>(object, "CanvasRenderer");
        RectTransform& rect = static_cast<RectTransform&>(object.GetTransform());
        rect.SetSizeDelta(Vector2f(static_cast<float>(quad.x1 - quad.x0), static_cast<float>(quad.y1 - quad.y0)));
        rect.SetAnchoredPosition(Vector2f(static_cast<float>(quad.x0 + quad.x1) * 0.5f - kFrameWidth / 2.0f,
                                          static_cast<float>(quad.y0 + quad.y1) * 0.5f - kFrameHeight / 2.0f));
        MonoBehaviour& behaviour = toolkitmesa::AddToolkitScript(object, G::StaticClass());
        object.Activate();
        return managed::Cast<G>(GetOrCreateScriptingWrapper(&behaviour).Get());
    }
    template <class T> static Ref<T> ShellOf(Object& native) { return managed::Cast<T>(GetOrCreateScriptingWrapper(&native).Get()); }
};

bool Close(const Rgba& p, const Rgba& q, int tolerance)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

std::string Text(const Rgba& p)
{
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

TEST_F(CanvasImageMesaTest, ASlicedImageAndARawImageDrawnThroughTheCanvasMatchTheReferenceImage)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    ASSERT_NE(GetScriptMapper().FindShader("UI/Default"), nullptr);

    std::vector<Rgba> spriteTexels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x < kBorder || y < kBorder || x >= 16 - kBorder || y >= 16 - kBorder;
            spriteTexels.push_back(border ? kBorderColour : kCentreColour);
        }
    Texture2D& spriteTexture = MakeTexture(16, 16, spriteTexels);
    Texture2D& quadrants = MakeTexture(kQuadrants);

    GameObject& root = MakeUIObject("Canvas", nullptr);
    Add<Canvas>(root, "Canvas").SetRenderMode(Canvas::kScreenSpaceOverlay);
    root.Activate();

    Ref<ve::Sprite> sprite = ve::Sprite::Create(ShellOf<ve::Texture2D>(spriteTexture).Get(), ve::Rect(0, 0, 16, 16), ve::Vector2(0.5f, 0.5f),
                                                100.0f, 0u, ve::SpriteMeshType::FullRect,
                                                ve::Vector4(kBorder, kBorder, kBorder, kBorder));
    ASSERT_TRUE(sprite);
    m_Objects.push_back(static_cast<Object*>(GetCachedNativePointer(sprite.Get())));
    Ref<ve::UI::Image> image = MakeGraphic<ve::UI::Image>("Image", root, kImage);
    image->set_sprite(sprite.Get());
    image->set_type(ve::UI::Image::ImageType::Sliced);
    Ref<ve::UI::RawImage> raw = MakeGraphic<ve::UI::RawImage>("Raw", root, kRaw);
    raw->set_texture(ShellOf<ve::Texture2D>(quadrants).Get());

    // One frame of the canvas systems and hook as the player calls them:
    // rect transforms, the canvas update with the toolkit's rebuild, the
    // overlay draw of display 0.
    BindClearedTarget(kClear);
    const PlayerServices& hooks = GetPlayerServices();
    ASSERT_NE(GetCanvasManager(), nullptr);
    UpdateCanvasRectTransformsSystem();
    UpdateCanvasesSystem();
    hooks.drawOverlay(0);
    const std::vector<uint8_t> frame = ReadFrame();
    m_UIMaterial = UI::GetDefaultUIMaterial();
    EXPECT_EQ(console.text, "");
    EXPECT_FALSE(image->VerticesDirty());
    EXPECT_FALSE(raw->VerticesDirty());

    // Apart from the reference.
    const Rgba clear = {static_cast<int>(std::lround(kClear.r * 255.0f)), static_cast<int>(std::lround(kClear.g * 255.0f)),
                        static_cast<int>(std::lround(kClear.b * 255.0f)), 255};
    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
    };
    std::vector<Probe> probes = {
        {"image centre", kImage.CentreX(), kImage.CentreY(), kCentreColour},
        {"one inside the bottom-left corner", kImage.x0 + 1, kImage.y0 + 1, kBorderColour},
        {"one inside the top-right corner", kImage.x1 - 2, kImage.y1 - 2, kBorderColour},
        {"raw bottom left", kRaw.x0 + 8, kRaw.y0 + 8, kQuadrants[0]},
        {"raw bottom right", kRaw.x1 - 8, kRaw.y0 + 8, kQuadrants[1]},
        {"raw top left", kRaw.x0 + 8, kRaw.y1 - 8, kQuadrants[2]},
        {"raw top right", kRaw.x1 - 8, kRaw.y1 - 8, kQuadrants[3]},
    };
    // The border band is 4 pixels wide on every side: its last pixel, then
    // the centre's first, at the middle of each side.
    const int midX = kImage.CentreX(), midY = kImage.CentreY();
    probes.push_back({"left band", kImage.x0 + kBorder - 1, midY, kBorderColour});
    probes.push_back({"left of the centre", kImage.x0 + kBorder, midY, kCentreColour});
    probes.push_back({"right band", kImage.x1 - kBorder, midY, kBorderColour});
    probes.push_back({"right of the centre", kImage.x1 - kBorder - 1, midY, kCentreColour});
    probes.push_back({"bottom band", midX, kImage.y0 + kBorder - 1, kBorderColour});
    probes.push_back({"above the bottom band", midX, kImage.y0 + kBorder, kCentreColour});
    probes.push_back({"top band", midX, kImage.y1 - kBorder, kBorderColour});
    probes.push_back({"below the top band", midX, kImage.y1 - kBorder - 1, kCentreColour});
    for (const Probe& probe : probes)
    {
        const Rgba p = Pixel(frame, probe.x, probe.y);
        EXPECT_TRUE(Close(p, probe.expected, 1)) << probe.what << " at (" << probe.x << ", " << probe.y << ") is " << Text(p) << ", expected "
                                                 << Text(probe.expected);
    }
    int outside = 0, wrong = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
        {
            const auto inside = [x, y](const PixelQuad& q) { return x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1; };
            if (inside(kImage) || inside(kRaw))
                continue;
            ++outside;
            wrong += !Close(Pixel(frame, x, y), clear, 0);
        }
    EXPECT_EQ(outside, kFrameWidth * kFrameHeight - 40 * 40 - 32 * 32);
    EXPECT_EQ(wrong, 0);

    ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kFrameWidth, kFrameHeight), kFrameWidth, kFrameHeight,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/CanvasImageMesaTests.png", "CanvasImageMesaTests");
    DestroyTarget();
}
} // namespace
