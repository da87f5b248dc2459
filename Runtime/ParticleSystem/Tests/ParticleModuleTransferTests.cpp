/*
 * Checks two other ways of passing through the particle modules' Transfer functions. SafeReadBack
 * writes a module together with its type tree and reads it into a second one, where values out of
 * range must arrive clamped. The pointer remap visits modules in place, and it must change the
 * sprite references while leaving the other settings alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

// The type-converting read and the pointer visitor of the noise, texture
// sheet, trail and custom data modules: values written under a module's own
// tree read back clamped, and the visitor reaches the sprite references.

namespace
{
// Writes stored and reads the bytes into read by way of the tree. Tree and bytes come from the
// same object, so the layout described is the one written.
template <class Module> void SafeReadBack(Module& stored, Module& read)
{
    // The sprites' type name is the registered class's (a type tree built
    // before the registration would fix "PPtr<>" for the process).
    EnsureObjectModelClassesRegisteredForTests();
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    SafeReadValue(bytes, tree, read);
}
} // namespace

TEST(ParticleModuleTransferTest, TheTypeConvertingReadClampsLikeTheBinaryRead)
{
    NoiseModule noise(kMemDefault), noiseRead(kMemDefault);
    // The three values lie outside their limits on different sides: quality 5 drops to 2, octaves
    // 0 rise to 1 and frequency 0 rises to 0.0001.
    noise.quality = 5;
    noise.octaves = 0;
    noise.frequency = 0.0f;
    SafeReadBack(noise, noiseRead);
    EXPECT_EQ(noiseRead.quality, 2);
    EXPECT_EQ(noiseRead.octaves, 1);
    EXPECT_EQ(noiseRead.frequency, 0.0001f);

    UVModule sheet(kMemDefault), sheetRead(kMemDefault);
    sheet.tilesX = -3;
    sheet.sprites.resize_initialized(4, SpriteData());
    SafeReadBack(sheet, sheetRead);
    EXPECT_EQ(sheetRead.tilesX, 1);
    EXPECT_EQ(sheetRead.sprites.size(), 4u);

    TrailModule trail(kMemDefault), trailRead(kMemDefault);
    trail.mode = 5;
    trail.worldSpace = true;
    SafeReadBack(trail, trailRead);
    EXPECT_EQ(trailRead.mode, 1);
    EXPECT_TRUE(trailRead.worldSpace);
    // A read leaves the trails marked for a reset; the pointer visit in the next test must not.
    EXPECT_TRUE(trailRead.IsTrailResetPending());

    CustomDataModule custom(kMemDefault), customRead(kMemDefault);
    // Uses index 1, so the clamp is shown to reach past the first element of each array.
    custom.mode[1] = 3;
    custom.vectorComponentCount[1] = 9;
    SafeReadBack(custom, customRead);
    EXPECT_EQ(customRead.mode[1], 2);
    EXPECT_EQ(customRead.vectorComponentCount[1], 4);
}

TEST(ParticleModuleTransferTest, ThePointerVisitorRemapsTheSpritesAndKeepsTheTrails)
{
    // Adding 100 makes the new ID tell which old one it came from: 5 becomes 105 and 7 becomes
    // 107. The remap is given the functor's address, so the functor is declared first and outlives
    // it.
    struct AddHundred : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override { return id + 100; }
    } functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);

    UVModule sheet(kMemDefault);
    sheet.sprites.resize_initialized(2, SpriteData());
    sheet.sprites[0].sprite.SetInstanceID(5);
    sheet.sprites[1].sprite.SetInstanceID(7);
    sheet.Transfer(remap);
    EXPECT_EQ(sheet.sprites[0].sprite.GetInstanceID(), 105);
    EXPECT_EQ(sheet.sprites[1].sprite.GetInstanceID(), 107);

    TrailModule trail(kMemDefault);
    trail.Transfer(remap);
    // The visitor passes over the fields without reading new values, so no reset is requested.
    EXPECT_FALSE(trail.IsTrailResetPending());
    NoiseModule noise(kMemDefault);
    noise.Transfer(remap);
    // The default quality must survive the visit, as must the default mode below.
    EXPECT_EQ(noise.quality, 2);
    CustomDataModule custom(kMemDefault);
    custom.Transfer(remap);
    EXPECT_EQ(custom.mode[0], 0);
}
