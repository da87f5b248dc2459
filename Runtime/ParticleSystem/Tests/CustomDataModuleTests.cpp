/*
 * Runs CustomDataModule::Update on small particle sets and compares the custom streams with values
 * worked out here from the same seeds and ages. Custom() supplies an enabled module, each update
 * test sets the modes, curves or gradients it needs, and CustomParticles supplies data prefilled
 * with -9 so that an untouched component shows. Random draws are recomputed with RandomFromSeed at
 * the module's own offsets, which ties the expected values to those constants. The last test sends
 * out-of-range settings through a binary round trip instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// n particles with both custom streams, every component at -9, at various
// ages and with distinct seeds.
struct CustomParticles
{
    ParticleSystemParticles particles{kMemDefault};

    explicit CustomParticles(size_t n)
    {
        // The loop below fills 32 slots through data() whatever n is, so this capacity must be
        // reserved first and n must not exceed 32.
        particles.Reserve(32);
        particles.Resize(n);
        particles.AddCustomData(0);
        particles.AddCustomData(1);
        for (size_t i = 0; i < 32; ++i)
        {
            particles.agePercent.data()[i] = float(i * 7 % 100);
            // The multiplier is odd, so the products stay distinct when cut to 32 bits and no two
            // slots share a seed.
            particles.randomSeed.data()[i] = static_cast<uint32_t>(i * 2654435761u + 11u);
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 4; ++j)
                    particles.customData[k][j].data()[i] = -9.0f;
        }
    }
    float Value(int stream, int component, size_t i) const { return particles.customData[stream][component][i]; }
};

CustomDataModule Custom()
{
    CustomDataModule module(kMemDefault);
    module.enabled = true;
    return module;
}
} // namespace

TEST(CustomDataModuleTest, AVectorStreamWritesItsComponentsOnly)
{
    CustomDataModule module = Custom();
    module.mode[0] = kParticleCustomDataVector;
    module.vectorComponentCount[0] = 2;
    module.vector[0][0].Reset(kMinMaxCurveScalar, 3.0f);
    module.vector[0][1].Reset(kMinMaxCurveTwoScalars, 2.0f);
    module.vector[0][1].minScalar = 1.0f;
    CustomParticles p(8);
    module.Update(p.particles, 0, 8);
    std::vector<float> firstStep;
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(p.Value(0, 0, i), 3.0f);
        const float y = p.Value(0, 1, i);
        EXPECT_GE(y, 1.0f);
        EXPECT_LE(y, 2.0f);
        // The draw r spans the two scalars as 1 + r * (2 - 1), so a draw of 0.25 gives 1.25. The +
        // 1 in the offset goes with component 1.
        EXPECT_FLOAT_EQ(y, 1.0f + RandomFromSeed(p.particles.randomSeed[i], CustomDataModule::kVectorRandomOffset + 1));
        EXPECT_EQ(p.Value(0, 2, i), -9.0f);
        EXPECT_EQ(p.Value(0, 3, i), -9.0f);
        EXPECT_EQ(p.Value(1, 0, i), -9.0f);
        firstStep.push_back(y);
    }
    // The draw is the particle's for life.
    for (size_t i = 0; i < 8; ++i)
        p.particles.agePercent[i] += 30.0f;
    module.Update(p.particles, 0, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(p.Value(0, 1, i), firstStep[i]);
}

TEST(CustomDataModuleTest, NegativeCurveValuesStayNegative)
{
    CustomDataModule module = Custom();
    module.mode[1] = kParticleCustomDataVector;
    module.vectorComponentCount[1] = 1;
    // The curve runs from 0 at birth to -2 at full age: particle 1, at 7 percent, gets -2 * 7 *
    // 0.01 = -0.14. A floor at zero anywhere on the way would break this.
    module.vector[1][0].Reset(kMinMaxCurveCurve, -2.0f);
    CustomParticles p(4);
    module.Update(p.particles, 0, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(p.Value(1, 0, i), -2.0f * p.particles.agePercent[i] * 0.01f, 1e-5f);
}

TEST(CustomDataModuleTest, BlackToWhiteRandomColoursAreGreysFixedForLife)
{
    CustomDataModule module = Custom();
    module.mode[1] = kParticleCustomDataColor;
    module.color[1].Reset(kMinMaxGradientTwoColors);
    module.color[1].minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    module.color[1].maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    CustomParticles p(12);
    // The colour pass covers every particle, whatever the range.
    module.Update(p.particles, 4, 8);
    std::vector<float> greys;
    for (size_t i = 0; i < 12; ++i)
    {
        const float r = p.Value(1, 0, i);
        EXPECT_EQ(p.Value(1, 1, i), r);
        EXPECT_EQ(p.Value(1, 2, i), r);
        EXPECT_EQ(p.Value(1, 3, i), 1.0f);
        // Stream 1 draws at the colour offset minus 1, while the gradient test below finds stream
        // 0 at the offset itself, so the streams do not share a draw.
        EXPECT_FLOAT_EQ(r, RandomFromSeed(p.particles.randomSeed[i], CustomDataModule::kColorRandomOffset - 1));
        greys.push_back(r);
    }
    // The oldest particle is at 11 * 7 = 77 percent, so adding 20 keeps the ages below 100.
    for (size_t i = 0; i < 12; ++i)
        p.particles.agePercent[i] += 20.0f;
    module.Update(p.particles, 0, 12);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(p.Value(1, 0, i), greys[i]);
}

TEST(CustomDataModuleTest, ARandomColourIsPickedOnTheGradient)
{
    CustomDataModule module = Custom();
    module.mode[0] = kParticleCustomDataColor;
    module.color[0].Reset(kMinMaxGradientRandomColor);
    const Gradient::ColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    module.color[0].EditMaxGradient().SetColorKeys(colors, 2);
    CustomParticles p(8);
    module.Update(p.particles, 0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        // The draw is the position on the gradient. Between red at 0 and blue at 1, a draw of 0.25
        // must give (0.75, 0, 0.25).
        const float at = RandomFromSeed(p.particles.randomSeed[i], CustomDataModule::kColorRandomOffset);
        EXPECT_NEAR(p.Value(0, 0, i), 1.0f - at, 1e-4f) << i;
        EXPECT_NEAR(p.Value(0, 2, i), at, 1e-4f) << i;
        EXPECT_EQ(p.Value(0, 1, i), 0.0f);
    }
}

TEST(CustomDataModuleTest, BothStreamsOffWriteNothing)
{
    // The module is enabled and its modes stay as constructed, so the modes alone must keep Update
    // from writing.
    CustomDataModule module = Custom();
    CustomParticles p(8);
    module.Update(p.particles, 0, 8);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
            for (size_t i = 0; i < 8; ++i)
                EXPECT_EQ(p.Value(k, j, i), -9.0f);
}

TEST(CustomDataModuleTest, StoredModesAndCountsAreClampedOnRead)
{
    CustomDataModule stored(kMemDefault);
    // Mode 3 must come back as the colour mode, count 9 as 4, the number of components in a
    // stream, and count 0 as 1.
    stored.mode[0] = 3;
    stored.vectorComponentCount[0] = 9;
    stored.vectorComponentCount[1] = 0;
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    CustomDataModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.mode[0], kParticleCustomDataColor);
    EXPECT_EQ(read.vectorComponentCount[0], 4);
    EXPECT_EQ(read.vectorComponentCount[1], 1);
}
