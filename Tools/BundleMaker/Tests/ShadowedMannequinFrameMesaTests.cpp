#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The mannequin scene on a 12 x 12 floor under a shadow-casting directional
// light, made into a Data folder and run by the built player on OpenGL ES
// over Mesa's software driver: the figure's shadow map is culled and drawn
// with the made "Standard" shader's caster pass, and the floor samples it.
// The last frame is held against the reference image beside this file; the
// same frame with the light's shadows off does not pass for it. With cascaded
// shadow maps on in the tiers the map is resolved over the screen from the
// camera depth texture by the made screen-space shadows shader first
// ("...Screen.png"); a soft-shadowed light's map is filtered there
// ("...Soft.png").
namespace
{
constexpr int kShadowFrameWidth = 320;
constexpr int kShadowFrameHeight = 240;

GameObjectDescription* FindShadowSceneObject(std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (GameObjectDescription& object : objects)
    {
        if (object.name == name)
            return &object;
        if (GameObjectDescription* found = FindShadowSceneObject(object.children, name))
            return found;
    }
    return nullptr;
}

class ShadowedMannequinFrameMesaTest : public BundleMakerTest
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

    // The mannequin on its floor; the light casts hard shadows when asked.
    // With `spot` the light is a spot light above the front left aimed at
    // the figure's feet, drawn by the made "Standard" shader's additive pass.
    // With `screenSpace` every tier uses cascaded shadow maps: the directional
    // light's map is resolved over the screen from the camera depth texture
    // by the made screen-space shadows shader, and receivers read that.
    // With `screenSpaceOff` as well the graphics settings turn the screen-space
    // shadows setting off: the pass warns and receivers sample the map.
    // With `soft` the light casts soft shadows and the quality level allows
    // them: the screen-space pass filters the map.
    // With `floorShader` the floor's material is of that shader (requested
    // by name when it is made only on request) in place of "Standard".
    static DataFolderDescription Describe(bool shadows, bool spot = false, bool screenSpace = false, bool screenSpaceOff = false,
                                          bool soft = false, const char* floorShader = nullptr)
    {
        DataFolderDescription description = MakeMannequinSceneDescription();
        std::vector<GameObjectDescription>& roots = description.scenes[0].roots;
        GameObjectDescription* scene = FindShadowSceneObject(roots, ContentNames::kSceneObjectName);
        EXPECT_NE(scene, nullptr);
        if (scene != nullptr)
        {
            GameObjectDescription floor;
            floor.name = "Floor";
            floor.components.push_back(ComponentDescription{"MeshFilter", nullptr, R"({"m_Mesh": {"asset": "Floor Plane"}})"});
            floor.components.push_back(ComponentDescription{"MeshRenderer", nullptr, R"({"m_Materials": [{"asset": "Floor Material"}]})"});
            scene->children.push_back(floor);
        }
        // Seen from the front left and above, so that the floor behind and
        // beside the figure is in view.
        GameObjectDescription* camera = FindShadowSceneObject(roots, ContentNames::kMainCameraObjectName);
        EXPECT_NE(camera, nullptr);
        if (camera != nullptr)
        {
            camera->localPosition = Vector3f(3.5f, 2.9f, -2.9f);
            camera->localRotation = EulerToQuaternion(Vector3f(Deg2Rad(25.0f), Deg2Rad(-45.0f), 0.0f), kOrderDefault);
        }
        // The light comes from the front left and above: the shadow falls
        // behind the figure and to the right.
        GameObjectDescription* light = FindShadowSceneObject(roots, ContentNames::kDirectionalLightObjectName);
        EXPECT_NE(light, nullptr);
        if (light != nullptr)
        {
            light->localRotation = EulerToQuaternion(Vector3f(Deg2Rad(50.0f), Deg2Rad(30.0f), 0.0f), kOrderDefault);
            light->components[0].fields = !shadows ? R"({"m_Type": 1, "m_Shadows": {"m_Type": 0}})"
                                          : soft   ? R"({"m_Type": 1, "m_Shadows": {"m_Type": 2, "m_Strength": 0.8}})"
                                                   : R"({"m_Type": 1, "m_Shadows": {"m_Type": 1, "m_Strength": 0.8}})";
            if (spot)
            {
                // 4 m back along the directional light's line from the
                // figure's feet, looking at them.
                const Quaternionf rotation = light->localRotation;
                light->localPosition = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, -4.0f));
                light->components[0].fields =
                    shadows ? R"({"m_Type": 0, "m_Range": 12, "m_SpotAngle": 60, "m_Intensity": 1.6, "m_Shadows": {"m_Type": 1, "m_Strength": 0.8}})"
                            : R"({"m_Type": 0, "m_Range": 12, "m_SpotAngle": 60, "m_Intensity": 1.6, "m_Shadows": {"m_Type": 0}})";
            }
        }
        ManagerOverride quality;
        quality.className = "QualitySettings";
        quality.fields = std::string(R"({"m_CurrentQuality": 0, "m_QualitySettings": [{"name": "Shadowed", "pixelLightCount": 2, "shadows": )") +
                         (soft ? "2," : "1,") +
                         R"( "shadowResolution": 2, "shadowProjection": 1, "shadowCascades": 1, "shadowDistance": 20, "lodBias": 1}]})";
        description.managers.push_back(quality);
        if (screenSpace)
        {
            ManagerOverride cascades;
            cascades.className = "GraphicsSettings";
            cascades.fields = R"({"m_TierSettings_Tier1": {"useCascadedShadowMaps": true}, "m_TierSettings_Tier2": {"useCascadedShadowMaps": true},)"
                              R"( "m_TierSettings_Tier3": {"useCascadedShadowMaps": true})";
            cascades.fields += screenSpaceOff ? R"(, "m_ScreenSpaceShadows": {"m_Mode": 0}})" : "}";
            description.managers.push_back(cascades);
        }
        description.assets.push_back(AssetDescription{"Mesh", "Floor Plane", 0, R"({"generator": "plane", "width": 12, "depth": 12})"});
        if (floorShader != nullptr)
            description.assets.push_back(AssetDescription{"Shader", floorShader, 0, ""});
        description.assets.push_back(AssetDescription{"Material", "Floor Material", 0,
                                                      std::string(R"({"shader": ")") + (floorShader != nullptr ? floorShader : "Standard") +
                                                          R"(", "colors": {"_Color": [0.7, 0.7, 0.65, 1]}})"});
        return description;
    }

    std::vector<uint8_t> RenderFrame(const DataFolderDescription& description, const std::string& name, std::string* log = nullptr)
    {
        std::string error;
        EXPECT_EQ(MakeDataFolder(description, "test", Path(name), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api gles3 --frames 3 --screen " +
                std::to_string(kShadowFrameWidth) + "x" + std::to_string(kShadowFrameHeight) + "@1 --read-back '" + readBack + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (log != nullptr)
            *log = run.err;
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        if (width != kShadowFrameWidth || height != kShadowFrameHeight)
            return {};
        return pixels;
    }

    static std::string ReferencePath(const char* suffix = "")
    {
        return std::string(VELTO_TESTS_SOURCE_DIR) + "/ShadowedMannequinFrameMesaTests" + suffix + ".png";
    }
};

int CountShadowFramePixelsOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int different = 0;
    for (size_t at = 0; at + 4 <= a.size() && at + 4 <= b.size(); at += 4)
    {
        int worst = 0;
        for (int channel = 0; channel < 3; ++channel)
            worst = std::max(worst, std::abs(static_cast<int>(a[at + channel]) - static_cast<int>(b[at + channel])));
        different += worst > ReferenceImages::kChannelTolerance;
    }
    return different;
}

TEST_F(ShadowedMannequinFrameMesaTest, TheFigureCastsItsShadowOnTheFloorAndTheUnshadowedFrameDoesNotPass)
{
    const std::vector<uint8_t> shadowed = RenderFrame(Describe(true), "shadowed");
    ASSERT_FALSE(shadowed.empty());
    ReferenceImages::ExpectMatchesReference(shadowed, kShadowFrameWidth, kShadowFrameHeight, ReferencePath(), "shadowed-mannequin");

    const std::vector<uint8_t> unshadowed = RenderFrame(Describe(false), "unshadowed");
    ASSERT_FALSE(unshadowed.empty());
    const int allowed = kShadowFrameWidth * kShadowFrameHeight -
                        static_cast<int>(std::ceil(kShadowFrameWidth * kShadowFrameHeight * ReferenceImages::kMatchingShare));
    EXPECT_GT(CountShadowFramePixelsOff(shadowed, unshadowed), allowed);
}
} // namespace

TEST_F(ShadowedMannequinFrameMesaTest, TheShadowResolvedOverTheScreenFallsOnTheFloorAndTheUnshadowedFrameDoesNotPass)
{
    const std::vector<uint8_t> shadowed = RenderFrame(Describe(true, false, true), "screen-shadowed");
    ASSERT_FALSE(shadowed.empty());
    ReferenceImages::ExpectMatchesReference(shadowed, kShadowFrameWidth, kShadowFrameHeight, ReferencePath("Screen"), "shadowed-mannequin-screen");

    const std::vector<uint8_t> unshadowed = RenderFrame(Describe(false, false, true), "screen-unshadowed");
    ASSERT_FALSE(unshadowed.empty());
    const int allowed = kShadowFrameWidth * kShadowFrameHeight -
                        static_cast<int>(std::ceil(kShadowFrameWidth * kShadowFrameHeight * ReferenceImages::kMatchingShare));
    EXPECT_GT(CountShadowFramePixelsOff(shadowed, unshadowed), allowed);
}

TEST_F(ShadowedMannequinFrameMesaTest, WithTheScreenSpaceSettingOffTheWarningIsLoggedAndTheReceiversSampleTheMap)
{
    std::string log;
    const std::vector<uint8_t> shadowed = RenderFrame(Describe(true, false, true, true), "screen-off-shadowed", &log);
    ASSERT_FALSE(shadowed.empty());
    EXPECT_NE(log.find("Screenspace cascaded shadow map support is disabled in graphics settings"), std::string::npos) << log;
    // The map filters bilinearly with cascades on, as the resolved frame's
    // does: the two frames agree.
    ReferenceImages::ExpectMatchesReference(shadowed, kShadowFrameWidth, kShadowFrameHeight, ReferencePath("Screen"), "shadowed-mannequin-screen-off");
}

TEST_F(ShadowedMannequinFrameMesaTest, ASpotLightCastsTheFiguresShadowAndTheUnshadowedFrameDoesNotPass)
{
    const std::vector<uint8_t> shadowed = RenderFrame(Describe(true, true), "spot-shadowed");
    ASSERT_FALSE(shadowed.empty());
    ReferenceImages::ExpectMatchesReference(shadowed, kShadowFrameWidth, kShadowFrameHeight, ReferencePath("Spot"), "shadowed-mannequin-spot");

    const std::vector<uint8_t> unshadowed = RenderFrame(Describe(false, true), "spot-unshadowed");
    ASSERT_FALSE(unshadowed.empty());
    const int allowed = kShadowFrameWidth * kShadowFrameHeight -
                        static_cast<int>(std::ceil(kShadowFrameWidth * kShadowFrameHeight * ReferenceImages::kMatchingShare));
    EXPECT_GT(CountShadowFramePixelsOff(shadowed, unshadowed), allowed);
}

// Over the floor pixels of the unshadowed frame (one lit colour), the hard
// shadow's frame holds that colour or the shadowed floor's, stepping between
// them within a texel; the soft frame fades: many floor pixels lie between
// the two colours where the hard frame holds one of them, and hardly any the
// other way round.
TEST_F(ShadowedMannequinFrameMesaTest, ASoftShadowsEdgeFadesWhereTheHardOneSteps)
{
    const std::vector<uint8_t> soft = RenderFrame(Describe(true, false, true, false, true), "screen-soft");
    ASSERT_FALSE(soft.empty());
    ReferenceImages::ExpectMatchesReference(soft, kShadowFrameWidth, kShadowFrameHeight, ReferencePath("Soft"), "shadowed-mannequin-soft");
    const std::vector<uint8_t> hard = RenderFrame(Describe(true, false, true), "screen-hard");
    const std::vector<uint8_t> unshadowed = RenderFrame(Describe(false, false, true), "screen-unlit");
    ASSERT_FALSE(hard.empty());
    ASSERT_FALSE(unshadowed.empty());

    const auto colourAt = [](const std::vector<uint8_t>& frame, size_t at)
    { return (static_cast<uint32_t>(frame[at]) << 16) | (static_cast<uint32_t>(frame[at + 1]) << 8) | frame[at + 2]; };
    const auto mostCommon = [](const std::map<uint32_t, int>& counts)
    {
        std::pair<uint32_t, int> best{0, 0};
        for (const auto& entry : counts)
            if (entry.second > best.second)
                best = entry;
        return best.first;
    };
    // The lit floor: the unshadowed frame's most common colour; the
    // shadowed floor: the hard frame's most common other colour there.
    std::map<uint32_t, int> colours;
    for (size_t at = 0; at + 4 <= unshadowed.size(); at += 4)
        ++colours[colourAt(unshadowed, at)];
    const uint32_t lit = mostCommon(colours);
    std::vector<size_t> floor;
    std::map<uint32_t, int> shadowColours;
    for (size_t at = 0; at + 4 <= unshadowed.size(); at += 4)
        if (colourAt(unshadowed, at) == lit)
        {
            floor.push_back(at);
            if (colourAt(hard, at) != lit)
                ++shadowColours[colourAt(hard, at)];
        }
    ASSERT_FALSE(shadowColours.empty());
    const uint32_t shadowed = mostCommon(shadowColours);
    const auto near = [](const std::vector<uint8_t>& frame, size_t at, uint32_t colour)
    {
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(static_cast<int>(frame[at + channel]) - static_cast<int>((colour >> (16 - 8 * channel)) & 0xFF)) >
                ReferenceImages::kChannelTolerance)
                return false;
        return true;
    };
    // Between: neither colour, and every channel between the two.
    const auto between = [&](const std::vector<uint8_t>& frame, size_t at)
    {
        if (near(frame, at, lit) || near(frame, at, shadowed))
            return false;
        for (int channel = 0; channel < 3; ++channel)
        {
            const int low = static_cast<int>((shadowed >> (16 - 8 * channel)) & 0xFF);
            const int high = static_cast<int>((lit >> (16 - 8 * channel)) & 0xFF);
            if (frame[at + channel] < std::min(low, high) || frame[at + channel] > std::max(low, high))
                return false;
        }
        return true;
    };
    const auto stepped = [&](const std::vector<uint8_t>& frame, size_t at) { return near(frame, at, lit) || near(frame, at, shadowed); };
    int fadedOnlyInSoft = 0;
    int fadedOnlyInHard = 0;
    int shadowedInHard = 0;
    for (size_t at : floor)
    {
        fadedOnlyInSoft += between(soft, at) && stepped(hard, at);
        fadedOnlyInHard += between(hard, at) && stepped(soft, at);
        shadowedInHard += near(hard, at, shadowed);
    }
    // The shadow on the floor is a few hundred pixels; its soft edge a good
    // share of that.
    EXPECT_GT(shadowedInHard, 200);
    EXPECT_GT(fadedOnlyInSoft, 150);
    EXPECT_LT(fadedOnlyInHard * 10, fadedOnlyInSoft);
}

// The posing scenes' ground shader lights its plane per vertex and reads the
// shadow once, without the albedo texture: on the floor under the figure it
// gives the frame "Standard" gives, channel for channel within one level,
// unshadowed, under a hard or a soft shadow read from the map, and under the
// shadow resolved over the screen.
TEST_F(ShadowedMannequinFrameMesaTest, TheGroundShaderDrawsTheFloorAsStandardDoesUnderEveryKindOfShadow)
{
    const struct
    {
        const char* name;
        bool shadows;
        bool screenSpace;
        bool soft;
    } cases[] = {{"unshadowed", false, false, false}, {"hard", true, false, false}, {"soft", true, false, true}, {"screen", true, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> standard =
            RenderFrame(Describe(c.shadows, false, c.screenSpace, false, c.soft), std::string("standard-") + c.name);
        const std::vector<uint8_t> ground =
            RenderFrame(Describe(c.shadows, false, c.screenSpace, false, c.soft, "Posing/Ground"), std::string("ground-") + c.name);
        ASSERT_FALSE(standard.empty());
        ASSERT_EQ(ground.size(), standard.size());
        int off = 0;
        int worst = 0;
        for (size_t at = 0; at + 4 <= standard.size(); at += 4)
        {
            int pixelWorst = 0;
            for (int channel = 0; channel < 3; ++channel)
                pixelWorst = std::max(pixelWorst, std::abs(static_cast<int>(standard[at + channel]) - static_cast<int>(ground[at + channel])));
            off += pixelWorst > 1;
            worst = std::max(worst, pixelWorst);
        }
        EXPECT_EQ(off, 0) << off << " pixels differ by more than one level, the most by " << worst;
    }
}
