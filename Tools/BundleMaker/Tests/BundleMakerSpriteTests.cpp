/*
 * Makes data folders with generated textures and sprites over them, loads them back and checks
 * pixels, rectangles, meshes and texture coordinates against values worked out by hand. The base
 * fixture supplies helpers that read a texture's pixels, copy out a sprite's mesh and ask whether
 * that mesh covers a point. A derived fixture runs the command line inside the test process and
 * collects what it writes as errors, to show that bad entries are refused with one line naming the
 * entry and the reason. Textures come before the sprites that use them in each description,
 * because a sprite finds its texture by name among those already made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Tools/BundleMaker/BundleMakerCommandLine.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
class BundleMakerSpriteTest : public BundleMakerTest
{
protected:
    static std::vector<ColorRGBA32> Pixels(const Texture2D& texture)
    {
        // Holds the top mip level only, row after row: the pixel at x, y is at y * width + x.
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(texture.GetDataWidth()) * texture.GetDataHeight());
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
        return pixels;
    }
    // The stored mesh as it was read: positions, texture coordinates, indices.
    struct SpriteMesh
    {
        // Each array is given its memory label here, so a mesh can be declared without arguments.
        dynamic_array<Vector2f> positions{kMemTempAlloc};
        dynamic_array<Vector2f> uvs{kMemTempAlloc};
        dynamic_array<uint16_t> indices{kMemTempAlloc};
    };
    static SpriteMesh ReadMesh(const Sprite& sprite)
    {
        SpriteMesh mesh;
        sprite.GetRenderData().GetVertexPositions(mesh.positions);
        sprite.GetRenderData().GetTexCoords(mesh.uvs);
        sprite.GetRenderData().GetIndices(mesh.indices);
        return mesh;
    }
    // Tells whether a point, in the sprite's own units, lies in at least one triangle of the mesh.
    // An empty mesh covers nothing. Indices are used unchecked, so callers verify them against the
    // positions first.
    static bool MeshCovers(const SpriteMesh& mesh, const Vector2f& p)
    {
        const auto cross = [](const Vector2f& a, const Vector2f& b, const Vector2f& c)
        { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
        // Takes the indices in threes; the bound leaves out an incomplete triangle at the end.
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        {
            const Vector2f& a = mesh.positions[mesh.indices[i]];
            const Vector2f& b = mesh.positions[mesh.indices[i + 1]];
            const Vector2f& c = mesh.positions[mesh.indices[i + 2]];
            const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
            // The point is inside when it is on the same side of all three edges. Both signs are
            // accepted, so the winding does not matter, and a zero counts, so points on an edge
            // are covered. For a = (0, 0), b = (2, 0), c = (0, 1) and p = (0.5, 0.25) the products
            // are 0.5, 1 and 0.5, so p is covered.
            if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
                return true;
        }
        return false;
    }
};

TEST_F(BundleMakerSpriteTest, AQuadAndATightSpriteLoadWithTheirMeshesRectsAndUVs)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    // Sizes that are no powers of two and differ from each other, so swapping width and height
    // would show.
    description.assets.push_back(AssetDescription{kTextureAssetKind, "Quad Texture", 0,
                                                  R"({"generator": "solid", "width": 48, "height": 32, "color": [0.2, 0.4, 0.6, 1]})"});
    // Nearly every value differs from its default, so a parameter that was dropped on the way
    // would be noticed. The Disc sprite below leaves most of them out to check the defaults.
    description.assets.push_back(AssetDescription{kSpriteAssetKind, "Quad", 0,
                                                  R"({"texture": "Quad Texture", "rect": [8, 4, 32, 16], "pivot": [0, 0],
                                                      "pixelsPerUnit": 16, "border": [1, 2, 3, 4], "meshType": 0,
                                                      "atlasTags": ["ui", "icons"]})"});
    description.assets.push_back(AssetDescription{kTextureAssetKind, "Disc Texture", 0, R"({"generator": "disc"})"});
    description.assets.push_back(
        AssetDescription{kSpriteAssetKind, "Disc", 0, R"({"texture": "Disc Texture", "extrude": 1, "fallbackPhysicsShape": true})"});
    Make(description);
    ASSERT_FALSE(m_Manager->LoadFileCompletely("sharedassets0.assets"));

    Texture2D* quadTexture = FindLoaded<Texture2D>("Quad Texture");
    ASSERT_NE(quadTexture, nullptr);
    EXPECT_EQ(quadTexture->GetDataWidth(), 48);
    EXPECT_EQ(quadTexture->GetDataHeight(), 32);
    EXPECT_EQ(quadTexture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(quadTexture->IsReadable());
    // The colour is given as fractions and stored as bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102
    // and 153.
    for (const ColorRGBA32& pixel : Pixels(*quadTexture))
        ASSERT_TRUE(pixel.r == 51 && pixel.g == 102 && pixel.b == 153 && pixel.a == 255);

    // Rect (8, 4, 32, 16) with its pivot at the lower left corner, 16 pixels
    // a unit: a 2 x 1 quad from the origin, its corners at the rect's
    // corners in the 48 x 32 texture.
    Sprite* quad = FindLoaded<Sprite>("Quad");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetRenderData().texture.Get(), quadTexture);
    EXPECT_EQ(quad->GetRect(), Rectf(8, 4, 32, 16));
    EXPECT_EQ(quad->GetRenderData().textureRect, Rectf(8, 4, 32, 16));
    EXPECT_EQ(quad->GetPivot(), Vector2f(0, 0));
    // The offset is the pivot's distance from the centre of the rect in pixels: (0 - 0.5) * 32 =
    // -16 and (0 - 0.5) * 16 = -8.
    EXPECT_EQ(quad->GetOffset(), Vector2f(-16, -8));
    EXPECT_EQ(quad->GetPixelsToUnits(), 16.0f);
    EXPECT_EQ(quad->GetBorder(), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(quad->GetExtrude(), 0u);
    // Mesh type 0 leaves the tight mesh bit clear. The Disc sprite names no mesh type and has the
    // bit set.
    EXPECT_EQ(quad->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    ASSERT_EQ(quad->GetAtlasTags().size(), 2u);
    EXPECT_STREQ(quad->GetAtlasTags()[0].c_str(), "ui");
    EXPECT_STREQ(quad->GetAtlasTags()[1].c_str(), "icons");
    EXPECT_TRUE(quad->GetPhysicsShape().empty());
    const SpriteMesh quadMesh = ReadMesh(*quad);
    ASSERT_EQ(quadMesh.positions.size(), 4u);
    ASSERT_EQ(quadMesh.uvs.size(), 4u);
    // Top left, top right, bottom left, bottom right. The 32 x 16 pixel rect at 16 pixels a unit
    // gives the 2 x 1 size.
    const Vector2f positions[4] = {{0, 1}, {2, 1}, {0, 0}, {2, 0}};
    // Corners of the rect over the texture size: left 8, right 8 + 32 = 40, bottom 4, top 4 + 16 =
    // 20.
    const Vector2f uvs[4] = {{8.0f / 48, 20.0f / 32}, {40.0f / 48, 20.0f / 32}, {8.0f / 48, 4.0f / 32}, {40.0f / 48, 4.0f / 32}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quadMesh.positions[i], positions[i]) << i;
        // The positions are whole numbers and are compared exactly; divisions such as 8 / 48 have
        // no exact float, so these get a tolerance.
        EXPECT_NEAR(quadMesh.uvs[i].x, uvs[i].x, 1e-6f) << i;
        EXPECT_NEAR(quadMesh.uvs[i].y, uvs[i].y, 1e-6f) << i;
    }
    // Two triangles that share the edge from corner 1 to corner 2, both wound clockwise with y
    // pointing up.
    EXPECT_EQ(std::vector<uint16_t>(quadMesh.indices.begin(), quadMesh.indices.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // The defaults: the whole 64 x 64 texture, pivot at the centre, 100
    // pixels a unit, a tight mesh over the disc that leaves its corners out.
    Texture2D* discTexture = FindLoaded<Texture2D>("Disc Texture");
    ASSERT_NE(discTexture, nullptr);
    const std::vector<ColorRGBA32> disc = Pixels(*discTexture);
    ASSERT_EQ(disc.size(), 64u * 64u);
    // The first pixel is a corner outside the disc, and the one at row 32, column 32 is in its
    // middle.
    EXPECT_EQ(disc[0].a, 0);
    EXPECT_EQ(disc[32 * 64 + 32].a, 255);
    Sprite* tight = FindLoaded<Sprite>("Disc");
    ASSERT_NE(tight, nullptr);
    EXPECT_EQ(tight->GetRenderData().texture.Get(), discTexture);
    EXPECT_EQ(tight->GetRect(), Rectf(0, 0, 64, 64));
    EXPECT_EQ(tight->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(tight->GetPixelsToUnits(), 100.0f);
    EXPECT_EQ(tight->GetBorder(), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(tight->GetExtrude(), 1u);
    EXPECT_NE(tight->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    EXPECT_TRUE(tight->GetAtlasTags().empty());
    EXPECT_FALSE(tight->GetPhysicsShape().empty());
    const Rectf& textureRect = tight->GetRenderData().textureRect;
    // A tight sprite's texture rect may be smaller than its rect, so only its bounds are checked,
    // not an exact size.
    EXPECT_TRUE(textureRect.x >= 0 && textureRect.y >= 0 && textureRect.x + textureRect.width <= 64 &&
                textureRect.y + textureRect.height <= 64);
    const SpriteMesh tightMesh = ReadMesh(*tight);
    // More than four vertices tells a tight mesh from a plain quad.
    ASSERT_GT(tightMesh.positions.size(), 4u);
    ASSERT_EQ(tightMesh.uvs.size(), tightMesh.positions.size());
    ASSERT_FALSE(tightMesh.indices.empty());
    // Whole triangles and indices within the positions are asserted here because MeshCovers relies
    // on them.
    ASSERT_EQ(tightMesh.indices.size() % 3, 0u);
    for (uint16_t index : tightMesh.indices)
        ASSERT_LT(index, tightMesh.positions.size());
    for (size_t i = 0; i < tightMesh.positions.size(); ++i)
    {
        const Vector2f& p = tightMesh.positions[i];
        // 64 pixels at 100 a unit are 0.64 units, and the centred pivot puts half of that on each
        // side. Even with an extrude of 1 the mesh must stay within the sprite's rect.
        EXPECT_TRUE(p.x >= -0.32f && p.x <= 0.32f && p.y >= -0.32f && p.y <= 0.32f) << i;
        // Turns a position back into a texture coordinate: x = -0.32 gives 0, x = 0 gives 0.5 and
        // x = 0.32 gives 1.
        EXPECT_NEAR(tightMesh.uvs[i].x, (p.x * 100.0f + 32.0f) / 64.0f, 1e-5f) << i;
        EXPECT_NEAR(tightMesh.uvs[i].y, (p.y * 100.0f + 32.0f) / 64.0f, 1e-5f) << i;
    }
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            if (disc[static_cast<size_t>(y) * 64 + x].a != 0)
            {
                // Tests the centre of each pixel that has any alpha at all, moved into sprite
                // units: pixel 32 becomes (32.5 - 32) / 100 = 0.005. A mesh that cuts into the
                // disc's edge fails here.
                ASSERT_TRUE(MeshCovers(tightMesh, Vector2f((x + 0.5f - 32.0f) / 100.0f, (y + 0.5f - 32.0f) / 100.0f))) << x << ", " << y;
            }
        }
    }
    // 0.315 is the centre of a corner pixel, as (0.5 - 32) / 100 = -0.315. A quad would cover
    // these points, so this shows that the mesh follows the shape.
    for (const Vector2f& corner :
         {Vector2f(-0.315f, -0.315f), Vector2f(0.315f, -0.315f), Vector2f(-0.315f, 0.315f), Vector2f(0.315f, 0.315f)})
        EXPECT_FALSE(MeshCovers(tightMesh, corner)) << corner.x << ", " << corner.y;
}

// The cross: its colour on both diagonals (an eighth of the texture wide,
// a tenth short of the edges), transparent black beside them and at the
// corners.
TEST_F(BundleMakerSpriteTest, TheCrossGeneratorDrawsBothDiagonalsInsideAMargin)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    // No size is given, so the texture gets the default of 64 x 64 that the pixel count below
    // expects.
    description.assets.push_back(
        AssetDescription{kTextureAssetKind, "Cross Texture", 0, R"({"generator": "cross", "color": [1, 0.2, 0.4, 1]})"});
    Make(description);
    ASSERT_FALSE(m_Manager->LoadFileCompletely("sharedassets0.assets"));
    Texture2D* texture = FindLoaded<Texture2D>("Cross Texture");
    ASSERT_NE(texture, nullptr);
    const std::vector<ColorRGBA32> pixels = Pixels(*texture);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    const auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };
    struct Case
    {
        int x;
        int y;
        bool drawn;
    };
    // At 64 pixels the stroke is 8 wide and the margin 6.4. Pixel (36, 32) is about 2.8 from the
    // diagonal measured across it, within the half width of 4, while (40, 32) is about 5.7 away.
    // Pixels (4, 4) and (59, 59) are on the diagonal but in the margin, with centres at 4.5 and
    // 59.5 against limits of 6.4 and 57.6.
    const Case cases[] = {{32, 32, true}, {31, 31, true},  {10, 10, true},  {53, 53, true},  {10, 53, true},  {53, 10, true},
                          {36, 32, true}, {40, 32, false}, {32, 42, false}, {16, 32, false}, {4, 4, false},   {59, 59, false},
                          {0, 0, false},  {63, 63, false}, {0, 63, false},  {63, 0, false},  {32, 10, false}, {50, 32, false}};
    for (const Case& c : cases)
    {
        const ColorRGBA32 pixel = at(c.x, c.y);
        if (c.drawn)
        {
            EXPECT_TRUE(pixel.r == 255 && pixel.g == 51 && pixel.b == 102 && pixel.a == 255) << c.x << ", " << c.y;
        }
        else
        {
            // The colour channels must be 0 as well, so the cross's colour is not kept beneath the
            // transparent pixels.
            EXPECT_TRUE(pixel.r == 0 && pixel.g == 0 && pixel.b == 0 && pixel.a == 0) << c.x << ", " << c.y;
        }
    }
}

TEST_F(BundleMakerSpriteTest, TheDefaultFolderHoldsTheSplashSpriteOverItsTexture)
{
    Make(MakeCubeDataFolderDescription());
    ASSERT_FALSE(m_Manager->LoadFileCompletely("velto default resources"));
    // The texture and its sprite have the same name, so they are fetched by their local IDs and
    // not by name.
    Texture2D* texture = LoadAt<Texture2D>("velto default resources", 10403);
    Sprite* sprite = LoadAt<Sprite>("velto default resources", 10404);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(texture->GetName(), "VeltoSplash-cube.png");
    EXPECT_STREQ(sprite->GetName(), "VeltoSplash-cube.png");
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetDataHeight(), 64);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    // The cube seen corner on: the lit top face above the centre, the two
    // side faces below it, the corners transparent.
    const std::vector<ColorRGBA32> pixels = Pixels(*texture);
    const auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };
    // Rows count from the bottom, so y = 48 is in the upper half. The left face at (20, 24) is
    // lighter than the right one at (44, 24).
    EXPECT_EQ(at(32, 48).r, 255);
    EXPECT_EQ(at(32, 48).g, 204);
    EXPECT_EQ(at(20, 24).r, 232);
    EXPECT_EQ(at(44, 24).r, 150);
    for (const ColorRGBA32& color : {at(32, 48), at(20, 24), at(44, 24)})
        EXPECT_EQ(color.a, 255);
    for (const ColorRGBA32& color : {at(0, 0), at(63, 0), at(0, 63), at(63, 63)})
        EXPECT_EQ(color.a, 0);

    EXPECT_EQ(sprite->GetRenderData().texture.Get(), texture);
    EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 64, 64));
    EXPECT_EQ(sprite->GetPivot(), Vector2f(0.5f, 0.5f));
    // The same values the Disc sprite gets when its entry leaves these parameters out.
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    EXPECT_NE(sprite->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    EXPECT_GT(ReadMesh(*sprite).positions.size(), 4u);
}

// Goes through RunBundleMaker, the command line's entry, so the exit code and the error text are
// checked along with the refusal itself.
class BundleMakerSpriteCommandLineTest : public BundleMakerSpriteTest
{
protected:
    // Writes the description to a file, runs the tool on it and returns its exit code. The error
    // text is left in m_Errors.
    int Run(const std::string& description)
    {
        const std::string path = Path("description.json");
        WriteText(path, description);
        // Kept in a named string, as argv holds only a pointer to its characters, which must stay
        // valid until the run is over.
        const std::string out = DataFolder();
        const char* argv[] = {"BundleMaker", "--out", out.c_str(), "--description", path.c_str()};
        // Temporary files take the place of the two output streams and are removed by the C
        // library when they are closed.
        std::FILE* output = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        // The count of 5 must match the entries of argv, program name included.
        const int code = RunBundleMaker(5, argv, output, errors);
        // Run is called many times in one test, so the text of the run before has to go first.
        m_Errors.clear();
        // After the run the position is at the end of what was written; without going back to the
        // start nothing would be read.
        std::rewind(errors);
        char buffer[1024];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof(buffer), errors)) > 0)
            m_Errors.append(buffer, count);
        std::fclose(output);
        std::fclose(errors);
        return code;
    }

    // Error output of the latest Run only.
    std::string m_Errors;
};

TEST_F(BundleMakerSpriteCommandLineTest, SpritesWithoutAReadableTextureOrAValidRectAreRefusedNamingTheEntry)
{
    // The smallest scene list used here: one scene with one object, so that the assets are the
    // only thing wrong in a case.
    const std::string scene = R"("scenes": [{"path": "Assets/A.velto", "objects": [{"name": "A"}]}])";
    // Three valid textures at indices 0 to 2: a readable one of 40 x 20, one that is not readable
    // and a built-in one. The entry under test always follows as index 3.
    const std::string textures =
        R"({"kind": "Texture2D", "name": "T", "generator": "solid", "width": 40, "height": 20},
           {"kind": "Texture2D", "name": "Locked", "generator": "solid", "readable": false},
           {"kind": "BuiltinTexture2D", "name": "VeltoSplash-cube.png", "generator": "splashCube"})";
    struct Case
    {
        const char* sprite;
        // Part of the expected message, not the whole; several cases give just its beginning.
        const char* reason;
    };
    // The rect cases probe different limits of the 40 x 20 texture: x = 30 with width 20 ends at
    // 50, past the right edge; a width of 0 covers nothing; x = -1 starts outside. The last case
    // gives an ordinary texture the name the built-in texture already has.
    const Case cases[] = {
        {R"({"kind": "sprite", "name": "S", "rect": [0, 0, 4, 4]})",
         "\"texture\" (the name of a texture made before this sprite) is missing"},
        {R"({"kind": "sprite", "name": "S", "texture": "Nope"})", "\"texture\": no texture named \"Nope\" was made before this sprite"},
        {R"({"kind": "sprite", "name": "S", "texture": "Locked"})", "\"texture\": the texture \"Locked\" is not readable"},
        {R"({"kind": "BuiltinSprite", "name": "VeltoSplash-cube.png", "texture": "T"})",
         "\"texture\": a built-in sprite's texture is a built-in texture, not \"T\""},
        {R"({"kind": "BuiltinSprite", "name": "Logo.png", "texture": "VeltoSplash-cube.png"})",
         "no built-in resource sprite is named \"Logo.png\""},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "rect": [30, 0, 20, 20]})",
         "\"rect\": (30, 0, 20, 20) does not lie inside the 40x20 texture with a width and a height"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "rect": [0, 0, 0, 20]})", "\"rect\": (0, 0, 0, 20) does not lie inside"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "rect": [-1, 0, 4, 4]})", "\"rect\": (-1, 0, 4, 4) does not lie inside"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "pixelsPerUnit": 0})", "\"pixelsPerUnit\" must be above 0"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "meshType": 2})", "\"meshType\" is unknown or of the wrong type"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "extrude": -1})", "\"extrude\" is unknown or of the wrong type"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "pivot": [0.5]})", "\"pivot\" is unknown or of the wrong type"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "atlasTags": [""]})", "\"atlasTags\": every tag is a non-empty string"},
        {R"({"kind": "sprite", "name": "S", "texture": "T", "outline": []})",
         "\"outline\" is unknown or of the wrong type; the parameters are"},
        {R"({"kind": "Texture2D", "name": "S", "generator": "solid", "format": "DXT1"})", "\"format\" must be \"RGBA32\""},
        {R"({"kind": "Texture2D", "name": "S", "generator": "noise"})", "\"generator\" must be one of \"solid\", \"disc\", \"softDisc\", \"cross\", \"splashCube\""},
        {R"({"kind": "Texture2D", "name": "S", "generator": "solid", "width": 0})", "\"width\" must be a whole number from 1 to 16384"},
        {R"({"kind": "Texture2D", "name": "S", "width": 4})", "\"generator\" must be one of"},
        {R"({"kind": "Texture2D", "name": "S", "generator": "solid", "streamed": true})",
         "a \"streamed\" texture cannot be \"readable\" (give \"readable\": false)"},
        {R"({"kind": "BuiltinTexture2D", "name": "Soft.psd", "generator": "solid", "readable": false, "streamed": true})",
         "a built-in resource texture cannot be \"streamed\""},
        {R"({"kind": "BuiltinTexture2D", "name": "Logo.png", "generator": "solid"})", "no built-in resource texture is named \"Logo.png\""},
        {R"({"kind": "Texture2D", "name": "VeltoSplash-cube.png", "generator": "solid"})", "an asset needs a name no other asset has"},
    };
    for (const Case& c : cases)
    {
        // Puts the case's entry behind the three textures and wraps them, with the scene, in one
        // JSON object. A refusal has the exit code 1.
        EXPECT_EQ(Run("{" + scene + R"(, "assets": [)" + textures + ", " + c.sprite + "]}"), 1) << c.sprite;
        // The message must start its account with the description's path and the index of the
        // faulty entry, which shows that the textures before it were accepted.
        EXPECT_NE(m_Errors.find(Path("description.json") + ": assets[3]"), std::string::npos) << m_Errors;
        EXPECT_NE(m_Errors.find(c.reason), std::string::npos) << m_Errors;
        // The first line break has to be the last character, so a refusal prints a single line
        // with no follow-up errors.
        EXPECT_EQ(m_Errors.find('\n'), m_Errors.size() - 1) << "one line: " << m_Errors;
    }
    // The same entries with a sprite over each readable texture are made.
    EXPECT_EQ(Run("{" + scene + R"(, "assets": [)" + textures +
                  R"(, {"kind": "sprite", "name": "S", "texture": "T"},
                       {"kind": "BuiltinSprite", "name": "VeltoSplash-cube.png", "texture": "VeltoSplash-cube.png"}]})"),
              0)
        << m_Errors;
}
} // namespace
