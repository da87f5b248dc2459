/*
 * Checks colouring by speed from the range mapping up to serialization. Most tests set a range and
 * a gradient, fill a particle storage and a white colour buffer through one fixture, run the batch
 * update and compare bytes. The single-particle path is checked against the same gradient with a
 * tolerance of one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Particles moving along x at the given speeds (half in animatedVelocity).
struct MovingParticles
{
    ParticleSystemParticles particles{kMemDefault};
    ColorRGBA32 buffer[8];

    explicit MovingParticles(std::initializer_list<float> speeds)
    {
        particles.Reserve(32);
        particles.Resize(speeds.size());
        size_t i = 0;
        for (float speed : speeds)
        {
            // The update has to add both velocities: from this half alone a speed of 5 would count
            // as 2.5 and give 63 instead of 127.
            particles.velocity.x[i] = speed * 0.5f;
            particles.velocity.y[i] = 0.0f;
            particles.velocity.z[i] = 0.0f;
            particles.animatedVelocity.x[i] = speed * 0.5f;
            particles.animatedVelocity.y[i] = 0.0f;
            particles.animatedVelocity.z[i] = 0.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i + 1);
            ++i;
        }
        for (ColorRGBA32& c : buffer)
            c = ColorRGBA32(255, 255, 255, 255);
    }
};
} // namespace

TEST(ColorBySpeedModuleTest, SpeedRangesMapOntoTheUnitRange)
{
    struct Case
    {
        // In each row offset is -x * scale, so speed x lands on 0. The reversed range 3..1 gives 3
        // * -0.5 + 1.5 = 0 and 1 * -0.5 + 1.5 = 1. Equal ends still get a finite scale.
        float x, y, scale, offset;
    } cases[] = {{2.0f, 2.0f, 2.0f, -4.0f}, {3.0f, 1.0f, -0.5f, 1.5f}, {0.0f, 10.0f, 0.1f, 0.0f}};
    for (const Case& c : cases)
    {
        const SpeedScaleOffset remap = SpeedRangeToScaleOffset(c.x, c.y);
        EXPECT_FLOAT_EQ(remap.scale, c.scale) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(remap.offset, c.offset) << c.x << " " << c.y;
    }
}

TEST(ColorBySpeedModuleTest, BlackToWhiteAtHalfTheRangeGives127)
{
    ColorBySpeedModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    module.range = Vector2f(0.0f, 10.0f);
    Gradient::ColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    module.gradient.EditMaxGradient().SetColorKeys(keys, 2);
    // Speed 5 in 0..10 is t 0.5, and 127.5 is cut to 127; 2.5 gives 63.75, cut to 63. The module
    // is still disabled here, so Update does not test the flag itself.
    MovingParticles moving({5.0f, 0.0f, 20.0f, 10.0f, 2.5f});
    module.Update(moving.particles, moving.buffer);
    EXPECT_EQ(moving.buffer[0].r, 127);
    EXPECT_EQ(moving.buffer[0].a, 255);
    EXPECT_EQ(moving.buffer[1].r, 0) << "at rest: the first key";
    EXPECT_EQ(moving.buffer[2].r, 255) << "above the range: t 1";
    EXPECT_GE(moving.buffer[3].r, 253) << "the range's end, through the length estimate";
    EXPECT_EQ(moving.buffer[4].r, 63);

    ColorRGBA32 one(255, 255, 255, 255);
    module.ApplyToParticle(Vector3f(0.0f, 5.0f, 0.0f), 1u, one);
    EXPECT_NEAR(one.r, 127, 1);
}

TEST(ColorBySpeedModuleTest, FixedKeysHoldUpToTheirTime)
{
    ColorBySpeedModule module(kMemDefault);
    module.range = Vector2f(0.0f, 1.0f);
    Gradient& gradient = module.gradient.EditMaxGradient();
    Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    gradient.SetColorKeys(keys, 2);
    gradient.m_Mode = Gradient::kModeFixed;
    // A speed exactly on the first key's time already takes the second key.
    MovingParticles moving({0.5f, 0.49f});
    module.Update(moving.particles, moving.buffer);
    EXPECT_EQ(moving.buffer[0].b, 255);
    EXPECT_EQ(moving.buffer[0].r, 0);
    EXPECT_EQ(moving.buffer[1].r, 255);
    EXPECT_EQ(moving.buffer[1].b, 0);
}

TEST(ColorBySpeedModuleTest, TheRangeIsRaisedToZeroAfterEveryVisit)
{
    ColorBySpeedModule stored(kMemDefault);
    stored.range = Vector2f(-1.0f, 5.0f);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    float written;
    // The range is the last eight bytes, x first. It holds -1 because the value is written before
    // the raise, which then changes the written module too.
    std::memcpy(&written, bytes.data() + bytes.size() - 8, sizeof(written));
    EXPECT_EQ(written, -1.0f);
    EXPECT_EQ(stored.range.x, 0.0f);
    EXPECT_EQ(stored.range.y, 5.0f);

    ColorBySpeedModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.range.x, 0.0f);
    EXPECT_EQ(read.range.y, 5.0f);
}
