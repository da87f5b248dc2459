/*
 * Checks the conversion of read-back sky faces into linear RGBA floats, the hashes that tell
 * whether a sky material or the ambient input has changed, and the refusal to render a sky here.
 * The face tests call the converter on single-texel images and need no fixture. The sky tests
 * build their materials through the settings fixture, so that two of them can be alike in content
 * yet distinct as objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Shaders/Material/Material.h"

namespace
{
TEST(GIEnvironmentFaces, ReadBackFacesConvertTheirBytesOrFloatsAndRefuseOtherFormats)
{
    // Alpha first: (A, R, G, B).
    uint8_t bytes[4] = {255, 255, 128, 0};
    // Six faces of one RGBA texel each: face f starts at float 4 x f, so face 2 is floats 8..11
    // and face 5 is 20..23. The -1 fill reveals a write to a face that was not asked for.
    float faces[6 * 4];
    std::fill(std::begin(faces), std::end(faces), -1.0f);
    ASSERT_TRUE(ConvertEnvironmentFaceImage(faces, 1, 2, ImageView(1, 1, 4, kTexFormatARGB32, bytes), 1.0f, true));
    EXPECT_EQ(faces[8], 1.0f);
    EXPECT_NEAR(faces[9], GIColorToLinear(128 / 255.0f), 1e-6f);
    EXPECT_EQ(faces[10], 0.0f);
    EXPECT_EQ(faces[11], 1.0f);
    EXPECT_EQ(faces[0], -1.0f) << "only its own face";

    // Still (A, R, G, B): red 0.5 x intensity 2 gives 1.0 and green 2.0 x 2 gives 4.0. The source
    // alpha 0.25 is not carried over; the face's alpha is written as 1.
    float floats[4] = {0.25f, 0.5f, 2.0f, 0.0f};
    ASSERT_TRUE(ConvertEnvironmentFaceImage(faces, 1, 5, ImageView(1, 1, 16, kTexFormatARGBFloat, floats), 2.0f, true));
    EXPECT_EQ(faces[20], GIColorToLinear(1.0f)); // intensity times the value, then linear
    EXPECT_NEAR(faces[21], GIColorToLinear(4.0f), 1e-5f);
    EXPECT_EQ(faces[23], 1.0f);
    // Without the conversion flag the value is made gamma first.
    ASSERT_TRUE(ConvertEnvironmentFaceImage(faces, 1, 5, ImageView(1, 1, 16, kTexFormatARGBFloat, floats), 1.0f, false));
    // 0.5 goes to gamma and back to linear, so it comes out as it went in, within rounding.
    EXPECT_NEAR(faces[20], 0.5f, 1e-5f);

    uint8_t rgba[4] = {};
    EXPECT_FALSE(ConvertEnvironmentFaceImage(faces, 1, 0, ImageView(1, 1, 4, kTexFormatRGBA32, rgba), 1.0f, true));
    EXPECT_FALSE(ConvertEnvironmentFaceImage(faces, 2, 0, ImageView(1, 1, 4, kTexFormatARGB32, bytes), 1.0f, true)) << "another size";
}

class GISkyboxEnvironmentTest : public LightmapSettingsTest
{
protected:
    Material& MakeSky()
    {
        Material* material = NewMaterial(BuildPropertyShader("Test/Sky"));
        material->GetSavedProperties().m_Floats[FastPropertyName("_Exposure")] = 1.0f;
        material->GetSavedProperties().m_Colors[FastPropertyName("_Tint")] = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
        return *material;
    }
};

TEST_F(GISkyboxEnvironmentTest, AMaterialsGIHashFollowsWhatChangesItsLook)
{
    Material& sky = MakeSky();
    Material& twin = MakeSky();
    const Hash128 hash = ComputeMaterialGIHash(sky);
    EXPECT_EQ(ComputeMaterialGIHash(twin), hash) << "two materials alike hash alike";
    twin.GetSavedProperties().m_Floats[FastPropertyName("_Exposure")] = 2.0f;
    EXPECT_NE(ComputeMaterialGIHash(twin), hash);
    // The value is put back before the next one changes, so that each inequality has a single
    // cause.
    twin.GetSavedProperties().m_Floats[FastPropertyName("_Exposure")] = 1.0f;
    EXPECT_EQ(ComputeMaterialGIHash(twin), hash);
    twin.GetSavedProperties().m_Colors[FastPropertyName("_Tint")].g = 0.25f;
    EXPECT_NE(ComputeMaterialGIHash(twin), hash);
    twin.GetSavedProperties().m_Colors[FastPropertyName("_Tint")].g = 0.5f;
    twin.GetSavedProperties().m_TexEnvs[FastPropertyName("_Tex")].m_Scale = Vector2f(2.0f, 1.0f);
    EXPECT_NE(ComputeMaterialGIHash(twin), hash);

    // The environment hash of a sky is its material's, not its object's.
    GIAmbientInput ambient;
    ambient.mode = 0;
    ambient.skybox = &sky;
    GIAmbientInput alike = ambient;
    Material& third = MakeSky();
    alike.skybox = &third;
    EXPECT_EQ(ComputeEnvironmentHash(alike), ComputeEnvironmentHash(ambient));
    alike.intensity = 2.0f;
    EXPECT_NE(ComputeEnvironmentHash(alike), ComputeEnvironmentHash(ambient));
}

TEST_F(GISkyboxEnvironmentTest, ASkyWithoutADeviceThatRendersLeavesTheFacesAlone)
{
    GIAmbientInput ambient;
    ambient.mode = 0;
    ambient.skybox = &MakeSky();
    // 6 faces of 2 x 2 texels with 4 floats each, 96 in all; a partly written buffer would fail
    // below.
    std::vector<float> faces(6 * 2 * 2 * 4, -1.0f);
    EXPECT_FALSE(ProcessSkybox(ambient, 2, faces.data()));
    for (float value : faces)
        ASSERT_EQ(value, -1.0f);
}
} // namespace
