#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The mannequin on a floor under one directional and three coloured point
// lights, made into a Data folder and run by the built player on OpenGL ES
// over Mesa's software driver with every tier on one rendering path: forward
// (the directional light in "Standard"'s base pass, the point lights added),
// deferred shading (the G-buffer from "Standard"'s deferred pass, each light
// by the made deferred shading shader as a quad or its volume, the final
// pass) and deferred lighting ("Standard"'s normals, the lights into the
// light buffer, the final objects reading it). Both deferred frames match the
// forward one; the deferred shading frame is also held against the reference
// image beside this file.
namespace
{
constexpr int kDeferredFrameWidth = 320;
constexpr int kDeferredFrameHeight = 240;

GameObjectDescription* FindDeferredSceneObject(std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (GameObjectDescription& object : objects)
    {
        if (object.name == name)
            return &object;
        if (GameObjectDescription* found = FindDeferredSceneObject(object.children, name))
            return found;
    }
    return nullptr;
}

class DeferredMannequinFrameMesaTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        const bool haveDisplay = OpenMesaGLContext();
        CloseMesaGLContext();
        if (!haveDisplay)
            GTEST_SKIP() << "no EGL display";
    }

    static DataFolderDescription Describe(int renderingPath, bool hdr = false)
    {
        DataFolderDescription description = MakeMannequinSceneDescription();
        std::vector<GameObjectDescription>& roots = description.scenes[0].roots;
        GameObjectDescription* scene = FindDeferredSceneObject(roots, ContentNames::kSceneObjectName);
        EXPECT_NE(scene, nullptr);
        if (scene != nullptr)
        {
            GameObjectDescription floor;
            floor.name = "Floor";
            floor.components.push_back(ComponentDescription{"MeshFilter", nullptr, R"({"m_Mesh": {"asset": "Floor Plane"}})"});
            floor.components.push_back(ComponentDescription{"MeshRenderer", nullptr, R"({"m_Materials": [{"asset": "Floor Material"}]})"});
            scene->children.push_back(floor);
            // Red at the front left, green behind, blue at the right; the
            // camera is inside none of them.
            const struct
            {
                const char* name;
                Vector3f position;
                const char* fields;
            } points[] = {
                {"Red Light", Vector3f(-1.6f, 0.6f, -1.2f),
                 R"({"m_Type": 2, "m_Range": 2.2, "m_Color": {"r": 1, "g": 0.12, "b": 0.1, "a": 1}, "m_Intensity": 0.9, "m_Shadows": {"m_Type": 0}})"},
                {"Green Light", Vector3f(-0.6f, 1.2f, 1.6f),
                 R"({"m_Type": 2, "m_Range": 2.5, "m_Color": {"r": 0.15, "g": 1, "b": 0.2, "a": 1}, "m_Intensity": 0.8, "m_Shadows": {"m_Type": 0}})"},
                {"Blue Light", Vector3f(1.4f, 0.5f, -0.6f),
                 R"({"m_Type": 2, "m_Range": 2, "m_Color": {"r": 0.2, "g": 0.3, "b": 1, "a": 1}, "m_Intensity": 1, "m_Shadows": {"m_Type": 0}})"}};
            for (const auto& point : points)
            {
                GameObjectDescription light;
                light.name = point.name;
                light.localPosition = point.position;
                light.components.push_back(ComponentDescription{"Light", nullptr, point.fields});
                scene->children.push_back(light);
            }
        }
        GameObjectDescription* camera = FindDeferredSceneObject(roots, ContentNames::kMainCameraObjectName);
        EXPECT_NE(camera, nullptr);
        if (camera != nullptr)
        {
            camera->localPosition = Vector3f(3.5f, 2.9f, -2.9f);
            camera->localRotation = EulerToQuaternion(Vector3f(Deg2Rad(25.0f), Deg2Rad(-45.0f), 0.0f), kOrderDefault);
        }
        GameObjectDescription* light = FindDeferredSceneObject(roots, ContentNames::kDirectionalLightObjectName);
        EXPECT_NE(light, nullptr);
        if (light != nullptr)
        {
            light->localRotation = EulerToQuaternion(Vector3f(Deg2Rad(50.0f), Deg2Rad(30.0f), 0.0f), kOrderDefault);
            light->components[0].fields = R"({"m_Type": 1, "m_Intensity": 0.5, "m_Shadows": {"m_Type": 0}})";
        }
        // Every light per pixel on the forward path too.
        ManagerOverride quality;
        quality.className = "QualitySettings";
        quality.fields =
            R"({"m_CurrentQuality": 0, "m_QualitySettings": [{"name": "Lit", "pixelLightCount": 4, "shadows": 0, "lodBias": 1}]})";
        description.managers.push_back(quality);
        ManagerOverride graphics;
        graphics.className = "GraphicsSettings";
        // HDR cameras need the tier's permission and its half-float mode.
        const std::string tier = R"({"renderingPath": )" + std::to_string(renderingPath) +
                                 (hdr ? R"(, "useHDR": true, "hdrMode": 1})" : R"(, "useHDR": false})");
        graphics.fields = R"({"m_TierSettings_Tier1": )" + tier + R"(, "m_TierSettings_Tier2": )" + tier + R"(, "m_TierSettings_Tier3": )" +
                          tier + "}";
        description.managers.push_back(graphics);
        description.assets.push_back(AssetDescription{"Mesh", "Floor Plane", 0, R"({"generator": "plane", "width": 12, "depth": 12})"});
        description.assets.push_back(
            AssetDescription{"Material", "Floor Material", 0, R"({"shader": "Standard", "colors": {"_Color": [0.7, 0.7, 0.65, 1]}})"});
        return description;
    }

    std::vector<uint8_t> RenderFrame(const DataFolderDescription& description, const std::string& name, const std::string& api = "gles3")
    {
        std::string error;
        EXPECT_EQ(MakeDataFolder(description, "test", Path(name), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api " + api + " --frames 3 --screen " +
                std::to_string(kDeferredFrameWidth) + "x" + std::to_string(kDeferredFrameHeight) + "@1 --read-back '" + readBack + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("at least"), std::string::npos) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        if (width != kDeferredFrameWidth || height != kDeferredFrameHeight)
            return {};
        return pixels;
    }
};

TEST_F(DeferredMannequinFrameMesaTest, DeferredShadingAndDeferredLightingDrawTheForwardFrame)
{
    const std::vector<uint8_t> forward = RenderFrame(Describe(1), "forward");
    ASSERT_FALSE(forward.empty());
    const std::vector<uint8_t> shading = RenderFrame(Describe(3), "deferred-shading");
    ASSERT_FALSE(shading.empty());
    ReferenceImages::ExpectMatchesImage(shading, forward, kDeferredFrameWidth, kDeferredFrameHeight, "deferred-shading-against-forward");
    ReferenceImages::ExpectMatchesReference(shading, kDeferredFrameWidth, kDeferredFrameHeight,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/DeferredMannequinFrameMesaTests.png",
                                            "deferred-shading");

    const std::vector<uint8_t> lighting = RenderFrame(Describe(2), "deferred-lighting");
    ASSERT_FALSE(lighting.empty());
    ReferenceImages::ExpectMatchesImage(lighting, forward, kDeferredFrameWidth, kDeferredFrameHeight, "deferred-lighting-against-forward");
}

// On OpenGL ES 2 the deferred lighting camera's light buffer is a format the
// device can render into there, so the frame is the forward one.
TEST_F(DeferredMannequinFrameMesaTest, OnOpenGLES2DeferredLightingDrawsTheForwardFrame)
{
    const std::vector<uint8_t> forward = RenderFrame(Describe(1), "forward-gles2", "gles2");
    ASSERT_FALSE(forward.empty());
    const std::vector<uint8_t> lighting = RenderFrame(Describe(2), "deferred-lighting-gles2", "gles2");
    ASSERT_FALSE(lighting.empty());
    ReferenceImages::ExpectMatchesImage(lighting, forward, kDeferredFrameWidth, kDeferredFrameHeight,
                                        "deferred-lighting-against-forward-on-gles2");
}

// Without its shaders a deferred camera draws none of its opaque objects:
// the frame is not the forward one.
TEST_F(DeferredMannequinFrameMesaTest, WithoutTheDeferredShadingShaderTheOpaqueObjectsAreNotDrawn)
{
    const std::vector<uint8_t> forward = RenderFrame(Describe(1), "forward-plain");
    ASSERT_FALSE(forward.empty());
    DataFolderDescription description = Describe(3);
    ManagerOverride none;
    none.className = "GraphicsSettings";
    none.fields = R"({"m_Deferred": {"m_Mode": 0}})";
    description.managers.push_back(none);
    const std::vector<uint8_t> undrawn = RenderFrame(description, "deferred-without-shader");
    ASSERT_FALSE(undrawn.empty());
    int different = 0;
    for (size_t at = 0; at + 4 <= forward.size(); at += 4)
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(static_cast<int>(forward[at + channel]) - static_cast<int>(undrawn[at + channel])) >
                ReferenceImages::kWorstTolerance)
            {
                ++different;
                break;
            }
    EXPECT_GT(different, kDeferredFrameWidth * kDeferredFrameHeight / 10);
}
} // namespace

namespace
{
// A bright white point light on the floor in front of the mannequin, and a
// half-transparent black veil over part of the floor (drawn by the forward
// loop after the opaque objects, halving what lies behind it).
void AddBrightLightUnderAVeil(DataFolderDescription& description)
{
    GameObjectDescription* scene = FindDeferredSceneObject(description.scenes[0].roots, ContentNames::kSceneObjectName);
    ASSERT_NE(scene, nullptr);
    GameObjectDescription light;
    light.name = "Bright Light";
    light.localPosition = Vector3f(0.9f, 0.5f, 0.3f);
    light.components.push_back(ComponentDescription{
        "Light", nullptr,
        R"({"m_Type": 2, "m_Range": 2.4, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 6, "m_Shadows": {"m_Type": 0}})"});
    scene->children.push_back(light);
    GameObjectDescription veil;
    veil.name = "Veil";
    veil.localPosition = Vector3f(0.9f, 0.05f, 0.3f);
    veil.components.push_back(ComponentDescription{"MeshFilter", nullptr, R"({"m_Mesh": {"asset": "Veil Plane"}})"});
    veil.components.push_back(ComponentDescription{"MeshRenderer", nullptr, R"({"m_Materials": [{"asset": "Veil Material"}]})"});
    scene->children.push_back(veil);
    description.assets.push_back(AssetDescription{"Mesh", "Veil Plane", 0, R"({"generator": "plane", "width": 1.6, "depth": 1.6})"});
    description.assets.push_back(AssetDescription{
        "Material", "Veil Material", 0,
        R"({"shader": "Standard", "colors": {"_Color": [0, 0, 0, 0.5]}, "floats": {"_SrcBlend": 5, "_DstBlend": 10, "_ZWrite": 0}, "renderQueue": 3000})"});
}

// Pixels where the first frame is brighter than the second by more than the
// worst tolerance, and where it is darker.
std::pair<int, int> CountBrighterAndDarker(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    int brighter = 0, darker = 0;
    for (size_t at = 0; at + 4 <= first.size() && at + 4 <= second.size(); at += 4)
    {
        int most = 0, least = 0;
        for (int channel = 0; channel < 3; ++channel)
        {
            const int difference = static_cast<int>(first[at + channel]) - static_cast<int>(second[at + channel]);
            most = std::max(most, difference);
            least = std::min(least, difference);
        }
        brighter += most > ReferenceImages::kWorstTolerance ? 1 : 0;
        darker += least < -ReferenceImages::kWorstTolerance ? 1 : 0;
    }
    return {brighter, darker};
}
} // namespace

// An HDR deferred camera renders into a half-float target: lights add into
// it (no final pass) and what exceeds 1 is clipped only when the frame
// reaches the screen. Without anything drawn over them the HDR and LDR
// frames are the same, a light brighter than the screen's white included;
// the veil drawn after the lights halves the HDR target's overbright floor,
// which stays brighter than the LDR frame's halved white, and the HDR
// deferred frame is the HDR forward one.
TEST_F(DeferredMannequinFrameMesaTest, AnHdrDeferredCameraKeepsLightAboveWhiteUntilTheFrameReachesTheScreen)
{
    DataFolderDescription ldrBright = Describe(3, false);
    DataFolderDescription hdrBright = Describe(3, true);
    for (DataFolderDescription* description : {&ldrBright, &hdrBright})
    {
        AddBrightLightUnderAVeil(*description);
        GameObjectDescription* veil = FindDeferredSceneObject(description->scenes[0].roots, "Veil");
        ASSERT_NE(veil, nullptr);
        veil->active = false;
    }
    const std::vector<uint8_t> ldrUnveiled = RenderFrame(ldrBright, "ldr-unveiled");
    const std::vector<uint8_t> hdrUnveiled = RenderFrame(hdrBright, "hdr-unveiled");
    ASSERT_FALSE(ldrUnveiled.empty());
    ASSERT_FALSE(hdrUnveiled.empty());
    ReferenceImages::ExpectMatchesImage(hdrUnveiled, ldrUnveiled, kDeferredFrameWidth, kDeferredFrameHeight, "hdr-against-ldr-unveiled");

    DataFolderDescription ldr = Describe(3, false);
    DataFolderDescription hdr = Describe(3, true);
    DataFolderDescription hdrForward = Describe(1, true);
    AddBrightLightUnderAVeil(ldr);
    AddBrightLightUnderAVeil(hdr);
    AddBrightLightUnderAVeil(hdrForward);
    const std::vector<uint8_t> ldrFrame = RenderFrame(ldr, "ldr-veiled");
    const std::vector<uint8_t> hdrFrame = RenderFrame(hdr, "hdr-veiled");
    const std::vector<uint8_t> hdrForwardFrame = RenderFrame(hdrForward, "hdr-forward-veiled");
    ASSERT_FALSE(ldrFrame.empty());
    ASSERT_FALSE(hdrFrame.empty());
    ASSERT_FALSE(hdrForwardFrame.empty());
    const auto [brighter, darker] = CountBrighterAndDarker(hdrFrame, ldrFrame);
    EXPECT_GT(brighter, 200);
    EXPECT_EQ(darker, 0);
    ReferenceImages::ExpectMatchesImage(hdrFrame, hdrForwardFrame, kDeferredFrameWidth, kDeferredFrameHeight, "hdr-deferred-against-forward");
}
