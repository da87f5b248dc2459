/*
 * Takes layered textures, and a force field that samples one, from a JSON description to a made
 * data folder and back through the persistent manager. The first test parses a description, hands
 * it to the fixture's Make, loads the scene file and then the shared assets, and compares settings
 * and raw pixels. The second wraps single asset entries in a minimal description and checks that
 * making the folder fails with a fitting message.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"
#include "Runtime/ParticleSystem/ForceField/ParticleSystemForceField.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
using BundleMakerLayeredTextureTest = BundleMakerTest;

// Reinterprets image bytes as floats by copying, which avoids reading through a cast pointer. The
// caller must make sure that count * sizeof(float) bytes are readable.
std::vector<float> Floats(const uint8_t* bytes, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes, count * sizeof(float));
    return out;
}

// A scene's force field takes its settings and its vector field's volume
// from the fields; the volume, a texture array and a cubemap array load
// through the player's readers with every element in its colour.
TEST_F(BundleMakerLayeredTextureTest, AForceFieldAndTheLayeredTexturesLoadBack)
{
    // "colors" holds one colour for a whole slice or layer, not one for a texel. "Cubes" gives
    // none, so that the default colour is tested as well.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [
        {"name": "Field", "components": [{"class": "ParticleSystemForceField", "fields": {"m_Shape": 3, "m_RangeEnd": 4,
         "m_ForceY": {"minMaxState": 0, "scalar": -2}, "m_VectorTexture": {"asset": "Wind"},
         "m_VectorAttraction": {"minMaxState": 0, "scalar": 0.5}}}]}]}], "assets": [
        {"kind": "Texture3D", "name": "Wind", "width": 2, "height": 1, "depth": 2, "format": "RGBAFloat",
         "colors": [[1, 0, 0, 0], [0, -1, 0.5, 0]]},
        {"kind": "Texture2DArray", "name": "Layers", "width": 2, "height": 2, "layers": 3,
         "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]]},
        {"kind": "CubemapArray", "name": "Cubes", "width": 1, "cubes": 2}]})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "layers.json", description, error)) << error;
    Make(description);
    ASSERT_FALSE(m_Manager->LoadFileCompletely("level0"));
    GameObject* gameObject = FindLoadedRoot("Field");
    ASSERT_NE(gameObject, nullptr);
    ParticleSystemForceField* field = gameObject->QueryComponent<ParticleSystemForceField>();
    ASSERT_NE(field, nullptr);
    const ForceFieldParameters& parameters = field->GetParameters();
    EXPECT_EQ(parameters.shape, kForceFieldBox);
    EXPECT_EQ(parameters.rangeEnd, 4.0f);
    EXPECT_EQ(parameters.forceY.scalar, -2.0f);
    EXPECT_EQ(parameters.vectorAttraction.scalar, 0.5f);

    // The field stores an instance ID, so it has to be resolved through a PPtr. At this point the
    // test has loaded just level0 by hand, not the shared assets.
    Texture3D* wind = PPtr<Texture3D>::FromInstanceID(field->GetVectorTexture()).Get();
    ASSERT_NE(wind, nullptr);
    EXPECT_STREQ(wind->GetName(), "Wind");
    EXPECT_EQ(std::vector<int>({wind->GetDataWidth(), wind->GetDataHeight(), wind->GetDepth()}), std::vector<int>({2, 1, 2}));
    // Two slices of 2 x 1 texels with four floats each make 16 values. Each slice repeats its
    // colour for both texels, and -1 shows that the float format does not clamp.
    EXPECT_EQ(Floats(wind->GetImageData(), 16), std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0.5f, 0, 0, -1, 0.5f, 0}));

    ASSERT_FALSE(m_Manager->LoadFileCompletely("sharedassets0.assets"));
    Texture2DArray* layers = FindLoaded<Texture2DArray>("Layers");
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetDepth(), 3);
    const uint8_t* bytes = layers->GetImageData();
    // Layer n was described with channel n and alpha full. For layer 1, texel 2, channel 1 the
    // index is (1 * 4 + 2) * 4 + 1 = 25, where 255 is expected.
    for (int layer = 0; layer < 3; ++layer)
        for (int texel = 0; texel < 4; ++texel)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(bytes[(layer * 4 + texel) * 4 + c], c == 3 || c == layer ? 255 : 0) << layer << texel << c;

    CubemapArray* cubes = FindLoaded<CubemapArray>("Cubes");
    ASSERT_NE(cubes, nullptr);
    EXPECT_EQ(cubes->GetCubemapCount(), 2);
    // Two cubes of six one-texel faces at four bytes a texel give 48 bytes.
    EXPECT_EQ(std::vector<uint8_t>(cubes->GetImageData(), cubes->GetImageData() + 12 * 4), std::vector<uint8_t>(12 * 4, 255))
        << "the default colour on all twelve faces";
}

TEST_F(BundleMakerLayeredTextureTest, EntriesThatCannotBeMadeAreRefused)
{
    struct Case
    {
        // One element of the "assets" array, spliced into the description as it stands.
        const char* entry;
        // A part of the expected error; the text around it is free to change.
        const char* message;
    };
    const Case cases[] = {
        {R"({"kind": "Texture3D", "name": "V", "width": 2, "height": 2, "depth": 0})", "\"depth\" must be a whole number of 1 or more"},
        {R"({"kind": "Texture3D", "name": "V", "width": 2})", "\"width\" and \"height\" are required"},
        {R"({"kind": "Texture2DArray", "name": "V", "width": 2, "height": 2, "layers": 2, "colors": [[1, 1, 1, 1]]})",
         "\"colors\" must hold 2 colours"},
        {R"({"kind": "CubemapArray", "name": "V", "width": 2, "height": 2})", "\"height\" is unknown"},
        {R"({"kind": "Texture3D", "name": "V", "width": 2, "height": 2, "format": "DXT1"})", "\"format\" must be"},
        {R"({"kind": "Texture3D", "name": "V", "width": 0, "height": 2})", "\"width\" must be a whole number of 1 or more"},
    };
    for (const Case& c : cases)
    {
        // The scene with one empty object gives the description the scene it needs, so that the
        // entry is what gets refused.
        const std::string json = std::string(R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "assets": [)") + c.entry + "]}";
        DataFolderDescription description;
        std::string error;
        // These entries still parse: their values are judged when the folder is made, not when the
        // JSON is read.
        ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "bad.json", description, error)) << error;
        EXPECT_EQ(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kFailed) << c.entry;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.entry << ": " << error;
    }
}
} // namespace
