#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Tools/BundleMaker/Tests/CanvasMesaTestSupport.h"

// An overlay canvas made in code, updated and drawn by the player's canvas
// hooks through the OpenGL ES device on Mesa's software driver with the made
// "UI/Default" shader, held against the reference image beside this file and
// checked at known pixels on its own.
namespace
{
constexpr int kCanvasFrameWidth = 64;
constexpr int kCanvasFrameHeight = 48;
const ColorRGBAf kCanvasFrameClear(0.10f, 0.15f, 0.25f, 1.0f);

// The layout. Top row: red and green side by side, the nested canvas's cyan
// over both of them, then yellow with a half-transparent blue over its right
// part. Bottom row: the textured quad, the clipped quad (left half kept) and
// the quad under the group of alpha 0.
const PixelQuad kRedQuad = {4, 26, 16, 42};
const PixelQuad kGreenQuad = {18, 26, 30, 42};
const PixelQuad kNestedQuad = {10, 30, 24, 38};
const PixelQuad kYellowQuad = {34, 26, 50, 42};
const PixelQuad kBlueQuad = {42, 30, 60, 38};
const PixelQuad kTexturedQuad = {4, 4, 20, 20};
const PixelQuad kClippedQuad = {24, 4, 40, 20};
const int kClipRight = 32;
const PixelQuad kHiddenQuad = {44, 4, 60, 20};

const Rgba kRed = {220, 40, 30, 255};
const Rgba kGreen = {40, 200, 60, 255};
const Rgba kCyan = {30, 200, 210, 255};
const Rgba kYellow = {240, 220, 40, 255};
const Rgba kHalfBlue = {40, 60, 230, 128};
const Rgba kMagenta = {200, 50, 200, 255};
const Rgba kOrange = {250, 140, 20, 255};
const Rgba kWhite = {255, 255, 255, 255};
// The 2 x 2 texture, rows from the bottom: red, green / blue, white.
const Rgba kTexels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

class CanvasQuadsMesaTest : public CanvasMesaTest
{
protected:
    CanvasQuadsMesaTest() { SetFrameSize(kCanvasFrameWidth, kCanvasFrameHeight); }

    // A UI element under the parent drawing the quad in the colour (baked
    // into its vertices, as the toolkit does) with the texture over it.
    CanvasRenderer& MakeQuad(const char* name, GameObject& parent, const PixelQuad& quad, const Rgba& color, Texture2D& texture)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        m_Objects.push_back(mesh);
        mesh->SetName(name);
        // Canvas space has its origin at the display's centre.
        const float left = static_cast<float>(quad.x0 - kCanvasFrameWidth / 2), right = static_cast<float>(quad.x1 - kCanvasFrameWidth / 2);
        const float bottom = static_cast<float>(quad.y0 - kCanvasFrameHeight / 2),
                    top = static_cast<float>(quad.y1 - kCanvasFrameHeight / 2);
        const Vector3f positions[4] = {Vector3f(left, bottom, 0), Vector3f(left, top, 0), Vector3f(right, top, 0),
                                       Vector3f(right, bottom, 0)};
        const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        const ColorRGBA32 byte(static_cast<uint8_t>(color.r), static_cast<uint8_t>(color.g), static_cast<uint8_t>(color.b),
                               static_cast<uint8_t>(color.a));
        const ColorRGBA32 colors[4] = {byte, byte, byte, byte};
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetVertices(positions, 4);
        mesh->SetUVs(0, uvs, 4, 2);
        mesh->SetColors32(colors, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, true, 0);
        GameObject& gameObject = MakeUIObject(name, &parent);
        CanvasRenderer& renderer = Add<CanvasRenderer>(gameObject, "CanvasRenderer");
        gameObject.Activate();
        renderer.SetMesh(mesh);
        renderer.SetMaterialCount(1);
        m_UIMaterial = UI::GetDefaultUIMaterial();
        renderer.SetMaterial(m_UIMaterial, 0);
        renderer.SetTexture(&texture);
        return renderer;
    }
};

TEST_F(CanvasQuadsMesaTest, AnOverlayCanvasOfQuadsMatchesTheReferenceImage)
{
    if (Stopped())
        return;
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    GLESConsoleCapture console;
    Shader* shader = GetScriptMapper().FindShader("UI/Default");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported()) << console.text;
    m_UIMaterial = UI::GetDefaultUIMaterial();
    ASSERT_NE(m_UIMaterial, nullptr);
    ASSERT_EQ(m_UIMaterial->GetShader(), shader);

    Texture2D& white = MakeTexture({kWhite, kWhite, kWhite, kWhite});
    Texture2D& checker = MakeTexture(kTexels);

    // The root canvas; its first child is a nested canvas sorting on its own
    // above it, drawn over what its siblings after it draw.
    GameObject& root = MakeUIObject("Canvas", nullptr);
    Canvas& canvas = Add<Canvas>(root, "Canvas");
    canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
    root.Activate();
    GameObject& nestedObject = MakeUIObject("Nested", &root);
    Canvas& nested = Add<Canvas>(nestedObject, "Canvas");
    nestedObject.Activate();
    nested.SetOverrideSorting(true);
    nested.SetSortingOrder(1);
    MakeQuad("Cyan", nestedObject, kNestedQuad, kCyan, white);
    MakeQuad("Red", root, kRedQuad, kRed, white);
    MakeQuad("Green", root, kGreenQuad, kGreen, white);
    MakeQuad("Yellow", root, kYellowQuad, kYellow, white);
    MakeQuad("Blue", root, kBlueQuad, kHalfBlue, white);
    MakeQuad("Textured", root, kTexturedQuad, kWhite, checker);
    CanvasRenderer& clipped = MakeQuad("Clipped", root, kClippedQuad, kMagenta, white);
    // The clip rect (x, y, width, height) in canvas space keeps the left half.
    const float clipRect[4] = {static_cast<float>(kClippedQuad.x0 - kCanvasFrameWidth / 2),
                               static_cast<float>(kClippedQuad.y0 - kCanvasFrameHeight / 2),
                               static_cast<float>(kClipRight - kClippedQuad.x0), static_cast<float>(kClippedQuad.y1 - kClippedQuad.y0)};
    clipped.EnableRectClipping(clipRect);
    GameObject& hiddenGroup = MakeUIObject("Hidden", &root);
    Add<CanvasGroup>(hiddenGroup, "CanvasGroup").SetAlpha(0.0f);
    hiddenGroup.Activate();
    MakeQuad("Orange", hiddenGroup, kHiddenQuad, kOrange, white);
    const std::vector<Canvas*>& roots = GetCanvasManager()->GetRootCanvases();
    EXPECT_EQ(roots, (std::vector<Canvas*>{&canvas, &nested})) << "the nested canvas sorts after its root";

    // The target, cleared to the known colour; then the frame's canvas
    // hooks as the player calls them: rect transforms, the canvas update,
    // the overlay draw of display 0.
    BindClearedTarget(kCanvasFrameClear);
    const PlayerServices& hooks = GetPlayerServices();
    ASSERT_NE(GetCanvasManager(), nullptr);
    ASSERT_NE(hooks.drawOverlay, nullptr);
    UpdateCanvasRectTransformsSystem();
    UpdateCanvasesSystem();
    hooks.drawOverlay(0);
    const std::vector<uint8_t> frame = ReadFrame();
    EXPECT_EQ(console.text, "");

    // Apart from the image.
    const Rgba clear = {static_cast<int>(std::lround(kCanvasFrameClear.r * 255.0f)),
                        static_cast<int>(std::lround(kCanvasFrameClear.g * 255.0f)),
                        static_cast<int>(std::lround(kCanvasFrameClear.b * 255.0f)), 255};
    const auto mix = [](const Rgba& over, const Rgba& under)
    {
        const auto channel = [&over](int a, int b) { return static_cast<int>(std::lround((a * over.a + b * (255 - over.a)) / 255.0)); };
        return Rgba{channel(over.r, under.r), channel(over.g, under.g), channel(over.b, under.b), 255};
    };
    struct Probe
    {
        const char* what;
        int x, y;
        Rgba expected;
        int tolerance;
    };
    const Probe probes[] = {
        {"red, left of the nested canvas", kRedQuad.x0 + 2, kRedQuad.CentreY(), kRed, 1},
        {"green, right of the nested canvas", kGreenQuad.x1 - 2, kGreenQuad.CentreY(), kGreen, 1},
        {"yellow, left of the blue", (kYellowQuad.x0 + kBlueQuad.x0) / 2, kYellowQuad.CentreY(), kYellow, 1},
        {"red centre", kRedQuad.CentreX(), kRedQuad.y0 + 2, kRed, 1},
        {"green centre", kGreenQuad.CentreX(), kGreenQuad.y1 - 2, kGreen, 1},
        {"nested canvas over red", kNestedQuad.x0 + 1, kNestedQuad.CentreY(), kCyan, 1},
        {"nested canvas centre", kNestedQuad.CentreX(), kNestedQuad.CentreY(), kCyan, 1},
        {"nested canvas over green", kNestedQuad.x1 - 1, kNestedQuad.CentreY(), kCyan, 1},
        {"half blue over yellow", (kBlueQuad.x0 + kYellowQuad.x1) / 2, kBlueQuad.CentreY(), mix(kHalfBlue, kYellow), 2},
        {"half blue over the clear colour", (kYellowQuad.x1 + kBlueQuad.x1) / 2, kBlueQuad.CentreY(), mix(kHalfBlue, clear), 2},
        {"texel red", kTexturedQuad.x0 + 4, kTexturedQuad.y0 + 4, kTexels[0], 1},
        {"texel green", kTexturedQuad.x1 - 4, kTexturedQuad.y0 + 4, kTexels[1], 1},
        {"texel blue", kTexturedQuad.x0 + 4, kTexturedQuad.y1 - 4, kTexels[2], 1},
        {"texel white", kTexturedQuad.x1 - 4, kTexturedQuad.y1 - 4, kTexels[3], 1},
        {"clipped quad's kept half", (kClippedQuad.x0 + kClipRight) / 2, kClippedQuad.CentreY(), kMagenta, 1},
        {"clipped-away half", (kClipRight + kClippedQuad.x1) / 2, kClippedQuad.CentreY(), clear, 0},
        {"clipped-away edge", kClipRight, kClippedQuad.CentreY(), clear, 0},
        {"quad under the group of alpha 0", kHiddenQuad.CentreX(), kHiddenQuad.CentreY(), clear, 0},
        {"corner", 0, kCanvasFrameHeight - 1, clear, 0},
    };
    for (const Probe& probe : probes)
    {
        const Rgba p = Pixel(frame, probe.x, probe.y);
        EXPECT_TRUE(std::abs(p.r - probe.expected.r) <= probe.tolerance && std::abs(p.g - probe.expected.g) <= probe.tolerance &&
                    std::abs(p.b - probe.expected.b) <= probe.tolerance)
            << probe.what << " at (" << probe.x << ", " << probe.y << ") is " << p.r << "," << p.g << "," << p.b << ", expected "
            << probe.expected.r << "," << probe.expected.g << "," << probe.expected.b;
    }
    // The nested canvas covers everything under it.
    int uncovered = 0;
    for (int y = kNestedQuad.y0; y < kNestedQuad.y1; ++y)
        for (int x = kNestedQuad.x0; x < kNestedQuad.x1; ++x)
        {
            const Rgba p = Pixel(frame, x, y);
            uncovered += std::abs(p.r - kCyan.r) > 1 || std::abs(p.g - kCyan.g) > 1 || std::abs(p.b - kCyan.b) > 1;
        }
    EXPECT_EQ(uncovered, 0);

    ReferenceImages::ExpectMatchesReference(ReferenceImages::FlipRows(frame, kCanvasFrameWidth, kCanvasFrameHeight), kCanvasFrameWidth,
                                            kCanvasFrameHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/CanvasQuadsMesaTests.png",
                                            "CanvasQuadsMesaTests");

    // The next frame changes nothing: the canvas draws again from the
    // batches it kept.
    m_Device->Clear(7, kCanvasFrameClear, 1.0f, 0);
    UpdateCanvasRectTransformsSystem();
    UpdateCanvasesSystem();
    hooks.drawOverlay(0);
    EXPECT_TRUE(ReadFrame() == frame);

    DestroyTarget();
}
} // namespace
