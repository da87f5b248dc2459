/*
 * Checks how UVModule turns a particle's age or speed into a position on a texture sheet, and how
 * its sprite mode turns a list of sprites into frame records. The grid tests take a module from
 * Sheet and particles from SheetParticles, change a few settings and compare the positions Run
 * hands back. The sprite tests build their list through the UVModuleSpriteTest fixture, call
 * UpdateSpriteRenderData with a texture slot and only then read GetSpriteFrames. Expected values
 * follow by hand from the settings, so a changed default, clamp or formula shows up as a number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// n particles at rest, all at one age, with a life of 2 s and distinct seeds.
struct SheetParticles
{
    ParticleSystemParticles particles{kMemDefault};
    std::vector<float> positions;

    // All 32 reserved slots are filled, not just the first n, because Update also processes the
    // padding after the last particle. data() is used to reach those slots beyond the size.
    explicit SheetParticles(size_t n, float agePercent = 50.0f)
    {
        particles.Reserve(32);
        particles.Resize(n);
        for (size_t i = 0; i < 32; ++i)
        {
            for (ParticleChannel3* c : {&particles.velocity, &particles.animatedVelocity})
                c->x.data()[i] = c->y.data()[i] = c->z.data()[i] = 0.0f;
            particles.agePercent.data()[i] = agePercent;
            // This is the inverse of the lifetime: 0.5 stands for 2 s, so the default age of 50
            // percent is 1 s.
            particles.invStartLifetime.data()[i] = 0.5f;
            // The multiplier is odd, so different i stay different modulo 2^32 and the cast to 32
            // bits keeps the seeds distinct.
            particles.randomSeed.data()[i] = static_cast<uint32_t>(i * 2654435761u + 5u);
        }
        // No test expects -7, so a checked slot that Update leaves unwritten fails its comparison.
        positions.assign(32, -7.0f);
    }
    // The result refers to the shared buffer, so a later Run on the same object overwrites what an
    // earlier caller still holds.
    const std::vector<float>& Run(const UVModule& module)
    {
        module.Update(particles, positions.data());
        return positions;
    }
};

// Everything else stays at its default, including lifetime timing and random rows. A test that
// needs a fixed row or a constant frame has to set that itself.
UVModule Sheet(int tilesX, int tilesY)
{
    UVModule module(kMemDefault);
    module.enabled = true;
    module.tilesX = tilesX;
    module.tilesY = tilesY;
    return module;
}
} // namespace

// The 0.9999 on the frame curve keeps its end below 1; at exactly 1 the fraction would be 0 and
// the last frame would jump back to the first. The sprite list starts with one entry that refers
// to no object.
TEST(UVModuleTest, AFreshModuleHoldsTheDefaults)
{
    const UVModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.mode, kUVModeGrid);
    EXPECT_EQ(module.timeMode, kUVTimeLifetime);
    EXPECT_EQ(module.tilesX, 1);
    EXPECT_EQ(module.tilesY, 1);
    EXPECT_EQ(module.fps, 30.0f);
    EXPECT_EQ(module.cycles, 1.0f);
    EXPECT_EQ(module.uvChannelMask, -1);
    EXPECT_TRUE(module.randomRow);
    EXPECT_EQ(module.frameOverTime.minMaxState, kMinMaxCurveCurve);
    EXPECT_EQ(module.frameOverTime.scalar, 0.9999f);
    EXPECT_EQ(module.startFrame.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(module.startFrame.scalar, 0.0f);
    EXPECT_EQ(module.speedRange, Vector2f(0.0f, 1.0f));
    ASSERT_EQ(module.sprites.size(), 1u);
    EXPECT_EQ(module.sprites[0].sprite.GetInstanceID(), InstanceID());
}

TEST(UVModuleTest, StoredSettingsAreClampedOnRead)
{
    UVModule stored(kMemDefault);
    stored.tilesX = 0;
    stored.tilesY = -3;
    stored.cycles = 0.5f;
    stored.fps = 0.0f;
    stored.mode = 7;
    stored.timeMode = -1;
    stored.frameOverTime.scalar = 1.5f;
    stored.frameOverTime.minScalar = -2.0f;
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    UVModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.tilesX, 1);
    EXPECT_EQ(read.tilesY, 1);
    EXPECT_EQ(read.cycles, 1.0f);
    EXPECT_EQ(read.fps, 0.0001f);
    EXPECT_EQ(read.mode, 1);
    EXPECT_EQ(read.timeMode, 0);
    EXPECT_EQ(read.frameOverTime.scalar, 0.9999f);
    EXPECT_EQ(read.frameOverTime.minScalar, 0.0f);
    ASSERT_EQ(read.sprites.size(), 1u);

    // The sprite list keeps its length through the stored form.
    stored.sprites.resize_initialized(3, SpriteData());
    const std::vector<uint8_t> three = WriteBinary(stored);
    // The target still holds one entry from the first read, so this also shows that reading
    // resizes an existing list.
    ReadBinary(three, read);
    EXPECT_EQ(read.sprites.size(), 3u);

    // This covers the upper bound of the frame rate; the first read covered the lower one.
    UVModule fast(kMemDefault);
    fast.fps = 1e9f;
    const std::vector<uint8_t> fastBytes = WriteBinary(fast);
    ReadBinary(fastBytes, read);
    EXPECT_EQ(read.fps, 100000.0f);
}

// Four rows have the indices 0 to 3, so 9 is cut to 3, -2 is raised to 0 and 2 is left alone.
TEST(UVModuleTest, TheConsistencyCheckKeepsTheRowInTheSheet)
{
    for (const auto& [stored, kept] : {std::pair{9, 3}, std::pair{-2, 0}, std::pair{2, 2}})
    {
        UVModule module = Sheet(4, 4);
        module.rowIndex = stored;
        module.CheckConsistency();
        EXPECT_EQ(module.rowIndex, kept) << stored;
    }
}

// 30 frames per second over 4 * 4 = 16 tiles make 30 / 16 = 1.875 sheets per second. After 1 s
// only the fraction 0.875 counts, and it is exact in binary, so plain equality works.
TEST(UVModuleTest, FramesPerSecondWalksTheWholeSheet)
{
    UVModule module = Sheet(4, 4);
    module.timeMode = kUVTimeFps;
    // Age 1 s of a 2 s life: 1.875 frames' worth of sheets per second.
    SheetParticles p(5);
    const std::vector<float>& out = p.Run(module);
    // Five particles yield eight results, because the last, partly filled block is processed
    // whole.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], 0.875f) << i;
    // A negative age counts as 0.
    p.particles.agePercent[0] = -10.0f;
    EXPECT_EQ(p.Run(module)[0], 0.0f);
}

// Row 2 of 4 starts at 2 / 4 = 0.5 and is 1 / 4 wide, so frame position 0.4 lands at 0.5 + 0.25 *
// 0.4 = 0.6. randomRow has to be turned off, since it is on by default and would replace rowIndex.
TEST(UVModuleTest, ASingleFixedRowMapsThePositionIntoItsQuarter)
{
    UVModule module = Sheet(4, 4);
    module.animationType = 1;
    module.randomRow = false;
    module.rowIndex = 2;
    module.frameOverTime.Reset(kMinMaxCurveScalar, 0.4f);
    SheetParticles p(4);
    p.Run(module);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(p.positions[i], 0.5f + 0.25f * 0.4f);
    // A row past the sheet is the last row.
    module.rowIndex = 7;
    // CheckConsistency is not called here, so the clamp must happen inside Update: 7 acts as row
    // 3, giving 0.85, and -1 as row 0, giving 0.1.
    EXPECT_FLOAT_EQ(p.Run(module)[0], 0.75f + 0.25f * 0.4f);
    module.rowIndex = -1;
    EXPECT_FLOAT_EQ(p.Run(module)[0], 0.25f * 0.4f);
}

// The curve value is multiplied by the cycles before the fraction is taken. At 75 percent that is
// 0.75 * 0.9999 * 2 = 1.49985, which leaves 0.49985.
TEST(UVModuleTest, TwoCyclesRunTheSheetTwicePerLifetime)
{
    UVModule module = Sheet(4, 4);
    module.cycles = 2.0f;
    for (const auto& [age, expected] : {std::pair{25.0f, 0.49995f}, std::pair{75.0f, 0.49985f}, std::pair{49.0f, 0.97990f}})
    {
        SheetParticles p(4, age);
        EXPECT_NEAR(p.Run(module)[0], expected, 1e-4f) << age;
    }
}

TEST(UVModuleTest, SpeedAndRandomFormsFollowTheFormulas)
{
    UVModule module = Sheet(2, 2);
    module.timeMode = kUVTimeSpeed;
    module.speedRange = Vector2f(0.0f, 10.0f);
    module.startFrame.Reset(kMinMaxCurveTwoScalars, 0.5f);
    module.startFrame.minScalar = 0.25f;
    SheetParticles p(4);
    // Speeds 5 and 20 against the range 0 to 10 give 0.5 and, after clamping, 1. The other
    // particles are at rest and give 0.
    p.particles.velocity.x[0] = 5.0f;
    p.particles.velocity.y[1] = 20.0f;
    const std::vector<float>& out = p.Run(module);
    for (size_t i = 0; i < 4; ++i)
    {
        // The start frame lies between the constants 0.25 and 0.5, chosen by the particle's seed:
        // minimum plus draw times the difference.
        const float s = 0.25f + RandomFromSeed(p.particles.randomSeed[i], UVModule::kStartFrameRandomOffset) * 0.25f;
        const float t = i == 0 ? 0.5f : (i == 1 ? 1.0f : 0.0f);
        // The sum may pass 1 and wraps: a start of 0.3 at full speed gives 1.299999, which becomes
        // 0.299999.
        const float x = s + 0.999999f * t;
        EXPECT_NEAR(out[i], x - float(int(x)), 1e-6f) << i;
    }
}

// A position of 1 or more is a possible result of Update, so code that turns it into a tile index
// has to clamp. On 16 tiles, 1.0 * 16 gives index 16, one past the last.
TEST(UVModuleTest, TwoRoundingCasesLeaveTheUnitRangeAsFixturesForTheIndexClamps)
{
    // frac of a tiny negative sum rounds to 1.
    UVModule negative = Sheet(4, 4);
    negative.frameOverTime.Reset(kMinMaxCurveScalar, -1e-9f);
    SheetParticles p(4);
    EXPECT_EQ(p.Run(negative)[0], 1.0f);

    // A random row fraction of exactly 1 starts one row past the sheet.
    UVModule rows = Sheet(4, 4);
    rows.animationType = 1;
    rows.randomRow = true;
    rows.frameOverTime.Reset(kMinMaxCurveScalar, 0.5f);
    p.particles.randomSeed[0] = 148879u;
    // The case below depends on this seed drawing exactly 1. If the generator or the offset
    // changes, the test stops here instead of failing on an unrelated number.
    ASSERT_EQ(RandomFromSeed(148879u, UVModule::kRowRandomOffset), 1.0f);
    // The draw of 1 selects row 4 of 4, which starts at 1.0, and half of a row 0.25 wide adds
    // 0.125.
    EXPECT_EQ(p.Run(rows)[0], 1.125f);
    // With one row every particle is in row 0.
    UVModule oneRow = Sheet(4, 1);
    oneRow.animationType = 1;
    oneRow.frameOverTime.Reset(kMinMaxCurveScalar, 0.5f);
    p.particles.randomSeed[0] = 12345u;
    p.Run(oneRow);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.positions[i], 0.5f);
}

namespace
{
class UVModuleSpriteTest : public SpriteTest
{
protected:
    // The rectangle is x, y, width and height in texture pixels. The pivot is a fraction of the
    // sprite's own size.
    Sprite& NewSprite(Texture2D& texture, const Rectf& rect, Vector2f pivot)
    {
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        sprite->Initialize(texture, rect, pivot, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, 1.0f, -1, nullptr, nullptr,
                           false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    // The list takes plain objects and null so that a test can add entries that are not sprites.
    // The default entry is cleared first, otherwise it would stand in front of the given ones.
    static UVModule SpriteSheet(std::initializer_list<const Object*> list)
    {
        UVModule module(kMemDefault);
        module.enabled = true;
        module.mode = kUVModeSprites;
        module.sprites.clear();
        for (const Object* object : list)
            module.sprites.push_back(SpriteData{PPtr<Object>(object)});
        return module;
    }
};
} // namespace

TEST_F(UVModuleSpriteTest, SpritesOnOneTextureGiveOneRecordEach)
{
    Texture2D& texture = MakeTexture(64, 32, [](int, int) { return 255; });
    Sprite& a = NewSprite(texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f));
    Sprite& b = NewSprite(texture, Rectf(16, 0, 32, 16), Vector2f(0.0f, 1.0f));
    Sprite& c = NewSprite(texture, Rectf(48, 16, 16, 16), Vector2f(0.25f, 0.5f));
    UVModule module = SpriteSheet({&a, &b, &c});
    ParticleSpriteTextureSlot slot;
    // A leftover value in the second word shows that the update overwrites it with 0.
    slot.words[1] = 99;
    module.UpdateSpriteRenderData(slot);
    const dynamic_array<SpriteFrameData>& frames = module.GetSpriteFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].sizeScale[0], 1.0f);
    EXPECT_EQ(frames[0].pivotOffset[0], 0.0f);
    EXPECT_EQ(frames[1].uvMin[0], 0.25f);
    EXPECT_EQ(frames[1].uvMax[0], 0.75f);
    EXPECT_EQ(frames[1].uvMax[1], 0.5f);
    EXPECT_EQ(frames[1].pivotOffset[0], 0.5f);
    EXPECT_EQ(frames[1].pivotOffset[1], -0.5f);
    EXPECT_EQ(frames[1].sizeScale[0], 2.0f);
    EXPECT_EQ(frames[2].uvMin[1], 0.5f);
    EXPECT_EQ(slot.words[0], texture.GetTextureID().m_ID);
    EXPECT_EQ(slot.words[1], 0u);
}

// One record can't point at two textures, so all frames repeat the first. Sprite c proves it even
// though it shares the first texture: on its own it would end at 48 / 64 = 0.75 with scale 2.
TEST_F(UVModuleSpriteTest, ASecondTextureForcesEveryFrameToTheFirst)
{
    Texture2D& first = MakeTexture(64, 32, [](int, int) { return 255; });
    Texture2D& second = MakeTexture(16, 16, [](int, int) { return 255; });
    Sprite& a = NewSprite(first, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f));
    Sprite& b = NewSprite(second, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f));
    Sprite& c = NewSprite(first, Rectf(16, 0, 32, 16), Vector2f(0.5f, 0.5f));
    UVModule module = SpriteSheet({&a, &b, &c});
    ParticleSpriteTextureSlot slot;
    module.UpdateSpriteRenderData(slot);
    const dynamic_array<SpriteFrameData>& frames = module.GetSpriteFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(frames[i].uvMax[0], frames[0].uvMax[0]) << i;
        EXPECT_EQ(frames[i].sizeScale[0], 1.0f) << i;
    }
}

// Null entries and an object that is not a sprite are skipped. Three unusable entries leave a
// single record, all zero but for a size scale of 1, and no texture in the slot.
TEST_F(UVModuleSpriteTest, NoUsableSpriteGivesTheFallbackRecord)
{
    Texture2D& texture = MakeTexture(8, 8, [](int, int) { return 255; });
    UVModule module = SpriteSheet({nullptr, &texture, nullptr});
    ParticleSpriteTextureSlot slot;
    module.UpdateSpriteRenderData(slot);
    const dynamic_array<SpriteFrameData>& frames = module.GetSpriteFrames();
    ASSERT_EQ(frames.size(), 1u);
    const SpriteFrameData& f = frames[0];
    const float expected[8] = {0, 0, 0, 0, 0, 0, 1, 1};
    const float got[8] = {f.uvMin[0],       f.uvMin[1],       f.uvMax[0],     f.uvMax[1],
                          f.pivotOffset[0], f.pivotOffset[1], f.sizeScale[0], f.sizeScale[1]};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(got[k], expected[k]) << k;
    EXPECT_EQ(slot.words[0], 0u);
}

TEST_F(UVModuleSpriteTest, TheStoredFormNamesTheSpriteElementsAndFlowsTheSpeedRange)
{
    UVModule module(kMemDefault);
    TypeTree tree;
    BuildTypeTree(module, tree);
    // The flags prove that the loop met both fields; without them a renamed field would skip its
    // checks and still pass.
    bool sawSprite = false, sawRange = false;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
    {
        if (std::strcmp(it.Name(), "speedRange") == 0)
        {
            sawRange = true;
            EXPECT_STREQ(it.Type(), "Vector2f");
            EXPECT_NE(it.MetaFlags() & 0x200000u, 0u);
        }
        if (std::strcmp(it.Name(), "sprites") != 0)
            continue;
        EXPECT_STREQ(it.Type(), "vector");
        // The element description sits two levels below the vector node, so its children and their
        // children are searched for "data".
        for (TypeTreeIterator a = it.FirstChild(); !a.IsNull(); a = a.Next())
            for (TypeTreeIterator e = a.FirstChild(); !e.IsNull(); e = e.Next())
                if (std::strcmp(e.Name(), "data") == 0)
                {
                    EXPECT_STREQ(e.Type(), "SpriteData");
                    ASSERT_FALSE(e.FirstChild().IsNull());
                    EXPECT_STREQ(e.FirstChild().Name(), "sprite");
                    EXPECT_STREQ(e.FirstChild().Type(), "PPtr<Object>");
                    sawSprite = true;
                }
    }
    EXPECT_TRUE(sawSprite);
    EXPECT_TRUE(sawRange);
}
