/*
 * Checks the particle system's settings, its running state and the sub-emitter tables prepared for
 * an update. The serialization tests wrap the settings in a component that sets a version, write
 * it to bytes and read those back either directly or through a type tree built from the writer,
 * which is also how data of older versions is imitated. The state tests check the seeded random
 * state and step the cycle clock by hand. The update-data tests feed a fake sub-emitter source to
 * PrepareSubEmitters, then look at the records it built and at the accumulator count it left in
 * the particles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// The settings as the component stores them: inline, under its version.
struct StoredComponent
{
    ParticleSystemReadOnlyState settings{kMemDefault};
    int version = 6;

    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class T> void Transfer(T& transfer)
    {
        // The version is set before the settings are transferred, so that it is known when their
        // own Transfer meets a field whose form has changed. Calling that Transfer directly, not
        // through a named field, puts the settings' fields straight under the component, where
        // OldComponent writes its field too.
        transfer.SetVersion(version);
        settings.Transfer(transfer);
    }
};

// Data an older component left: only the field whose form changed.
template <class Field> struct OldComponent
{
    // The tests fill this struct with a brace list, so the order value, name, version matters:
    // {2.5f, "startDelay", 1} is a float start delay written as version 1.
    Field value;
    const char* name;
    int version;

    // Same type string as StoredComponent, so the old data presents itself as the same component.
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(value, name);
    }
};

// The tree describes the old layout and the bytes follow it; the read then matches them to the
// fields of the current component. The target is not reset first, so a test can preload a wrong
// value and see that the read replaced it.
template <class Stored> void ReadOld(Stored& stored, StoredComponent& target)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, target);
}

// The argument is not const because writing can clamp the settings in memory. The result starts as
// a fresh component, so whatever differs from the defaults came through the bytes.
StoredComponent RoundTrip(StoredComponent& stored)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    StoredComponent read;
    SafeReadValue(WriteBinary(stored), tree, read);
    return read;
}
} // namespace

TEST(ParticleSystemReadOnlyStateTest, ResetGivesTheDefaults)
{
    // Construction alone has to give these values; no reset is called here, and the other tests
    // change single fields on top of them.
    ParticleSystemReadOnlyState settings(kMemDefault);
    EXPECT_EQ(settings.lengthInSec, 5.0f);
    EXPECT_EQ(settings.simulationSpeed, 1.0f);
    EXPECT_TRUE(settings.autoRandomSeed);
    EXPECT_TRUE(settings.looping);
    EXPECT_FALSE(settings.prewarm);
    EXPECT_TRUE(settings.playOnAwake);
    EXPECT_TRUE(settings.useRigidbodyForVelocity);
    EXPECT_EQ(settings.scalingMode, kParticleScalingLocal);
    EXPECT_EQ(settings.moveWithTransform, kParticleSpaceLocal);
    EXPECT_EQ(settings.ringBufferLoopRange.x, 0.0f);
    EXPECT_EQ(settings.ringBufferLoopRange.y, 1.0f);
    EXPECT_EQ(settings.startDelay.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(settings.startDelay.scalar, 0.0f);
    EXPECT_TRUE(settings.moveWithCustomTransform.IsNull());
}

TEST(ParticleSystemReadOnlyStateTest, StoredValuesOutOfRangeAreClampedOnRead)
{
    // Each value lies beyond an end of its range. A length of 0 comes back as 0.05, a speed of 250
    // as 100, a stop action of 7 as 3 and a culling mode of -2 as 0.
    StoredComponent stored;
    stored.settings.lengthInSec = 0.0f;
    stored.settings.simulationSpeed = 250.0f;
    stored.settings.stopAction = 7;
    stored.settings.cullingMode = -2;
    stored.settings.ringBufferMode = 5;
    stored.settings.ringBufferLoopRange = Vector2f(-1.0f, 2.0f);
    stored.settings.moveWithTransform = 9;
    stored.settings.scalingMode = -1;
    stored.settings.startDelay.Reset(kMinMaxCurveTwoScalars, -3.0f);
    // Both scalars of the delay are negative, so the minimum has to be clamped as well as the main
    // one.
    stored.settings.startDelay.minScalar = -1.0f;

    // The writer writes the bytes as they were and clamps in memory: read
    // the bytes written before the in-memory clamp.
    StoredComponent writer;
    writer.settings.lengthInSec = 0.0f;
    writer.settings.simulationSpeed = 250.0f;
    writer.settings.stopAction = 7;
    writer.settings.ringBufferLoopRange = Vector2f(-1.0f, 2.0f);
    writer.settings.moveWithTransform = 9;
    const std::vector<uint8_t> bytes = WriteBinary(writer);
    StoredComponent binary;
    ReadBinary(bytes, binary);

    StoredComponent safe = RoundTrip(stored);
    // The loop compares only fields that were set on both components. Those set on stored alone
    // are checked after it, for the type-tree read.
    for (const ParticleSystemReadOnlyState* read : {&binary.settings, &safe.settings})
    {
        EXPECT_EQ(read->lengthInSec, 0.05f);
        EXPECT_EQ(read->simulationSpeed, 100.0f);
        EXPECT_EQ(read->stopAction, 3);
        EXPECT_EQ(read->ringBufferLoopRange.x, 0.0f);
        EXPECT_EQ(read->ringBufferLoopRange.y, 1.0f);
        EXPECT_EQ(read->moveWithTransform, 2);
    }
    EXPECT_EQ(safe.settings.cullingMode, 0);
    EXPECT_EQ(safe.settings.ringBufferMode, 2);
    EXPECT_EQ(safe.settings.scalingMode, 0);
    EXPECT_EQ(safe.settings.startDelay.scalar, 0.0f);
    EXPECT_EQ(safe.settings.startDelay.minScalar, 0.0f);

    // The remap visitor clamps too.
    StoredComponent remapped;
    // No bytes are involved here: the visitor works on the component in place. The speed of -1
    // rises to 0, the lower end of the range whose upper end of 100 was reached above.
    remapped.settings.simulationSpeed = -1.0f;
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    remapped.Transfer(remap);
    EXPECT_EQ(remapped.settings.simulationSpeed, 0.0f);
}

TEST(ParticleSystemReadOnlyStateTest, TheStoredSeedCountsOnlyWithoutAutomaticSeeding)
{
    StoredComponent automatic;
    automatic.settings.randomSeed = 777;
    automatic.settings.autoRandomSeed = true;
    const std::vector<uint8_t> bytes = WriteBinary(automatic);
    int32_t writtenSeed;
    // The seed is the last field written, so its four bytes end the buffer. They are copied out
    // because that position need not be aligned for an int32_t.
    std::memcpy(&writtenSeed, bytes.data() + bytes.size() - 4, sizeof(writtenSeed));
    // Automatic seeding writes 0 in place of the seed, while the 777 in memory has to survive the
    // write.
    EXPECT_EQ(writtenSeed, 0);
    EXPECT_EQ(automatic.settings.randomSeed, 777u);

    StoredComponent reader;
    // The preloaded 55 shows that the stored 0 is not copied over the reader's seed while
    // automatic seeding is on.
    reader.settings.randomSeed = 55;
    ReadBinary(bytes, reader);
    EXPECT_TRUE(reader.settings.autoRandomSeed);
    EXPECT_EQ(reader.settings.randomSeed, 55u);

    StoredComponent fixed;
    fixed.settings.autoRandomSeed = false;
    // A seed above the int32_t range, where the same bits would read as -16. It has to come back
    // as the same unsigned value.
    fixed.settings.randomSeed = 0xFFFFFFF0u;
    const StoredComponent read = RoundTrip(fixed);
    EXPECT_FALSE(read.settings.autoRandomSeed);
    EXPECT_EQ(read.settings.randomSeed, 0xFFFFFFF0u);
}

TEST(ParticleSystemReadOnlyStateTest, OldDataConverts)
{
    // Up to version 3 a stored seed of 0 (or none) meant automatic seeding.
    struct SeedCase
    {
        int32_t stored;
        bool autoSeed;
        uint32_t seed;
    } seeds[] = {{0, true, 0u}, {1234, false, 1234u}};
    for (const SeedCase& c : seeds)
    {
        OldComponent<int32_t> old{c.stored, "randomSeed", 3};
        StoredComponent read;
        // Both fields start out wrong, so a pass means the conversion set them. A stored 0 turns
        // the flag on and replaces 99 with 0; a stored 1234 turns the flag off and becomes the
        // seed.
        read.settings.autoRandomSeed = !c.autoSeed;
        read.settings.randomSeed = 99;
        ReadOld(old, read);
        EXPECT_EQ(read.settings.autoRandomSeed, c.autoSeed) << c.stored;
        EXPECT_EQ(read.settings.randomSeed, c.seed) << c.stored;
    }
    {
        // The only stored field is not the seed, so the seed is absent from the data. That counts
        // like a stored 0 and turns the flag back on.
        OldComponent<float> none{0.0f, "other", 3};
        StoredComponent read;
        read.settings.autoRandomSeed = false;
        ReadOld(none, read);
        EXPECT_TRUE(read.settings.autoRandomSeed);
    }

    // Up to version 4 the space was a bool.
    struct SpaceCase
    {
        bool stored;
        int32_t space;
    } spaces[] = {{true, kParticleSpaceLocal}, {false, kParticleSpaceWorld}};
    for (const SpaceCase& c : spaces)
    {
        OldComponent<bool> old{c.stored, "moveWithTransform", 4};
        StoredComponent read;
        // Custom is neither of the two expected results, so the converted bool must have
        // overwritten it.
        read.settings.moveWithTransform = kParticleSpaceCustom;
        ReadOld(old, read);
        EXPECT_EQ(read.settings.moveWithTransform, c.space) << c.stored;
    }

    // Version 1: a float start delay, and no scaling mode (which becomes 2).
    OldComponent<float> delay{2.5f, "startDelay", 1};
    StoredComponent read;
    ReadOld(delay, read);
    EXPECT_EQ(read.settings.startDelay.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(read.settings.startDelay.scalar, 2.5f);
    EXPECT_EQ(read.settings.scalingMode, kParticleScalingShape);
    // The target is reused and still holds 2.5, so the 0 can only come from reading and clamping
    // the -1.
    OldComponent<float> negative{-1.0f, "startDelay", 1};
    ReadOld(negative, read);
    EXPECT_EQ(read.settings.startDelay.scalar, 0.0f);

    // Current data keeps a stored space and scaling mode as they are.
    StoredComponent current;
    // Neither value is a default, and the scaling mode is not the one version 1 data receives, so
    // both must come from the bytes.
    current.settings.moveWithTransform = kParticleSpaceWorld;
    current.settings.scalingMode = kParticleScalingHierarchy;
    const StoredComponent again = RoundTrip(current);
    EXPECT_EQ(again.settings.moveWithTransform, kParticleSpaceWorld);
    EXPECT_EQ(again.settings.scalingMode, kParticleScalingHierarchy);
}

TEST(ParticleSystemReadOnlyStateTest, ConsistencyTiesPrewarmToLooping)
{
    ParticleSystemReadOnlyState settings(kMemDefault);
    // Without looping, prewarm is switched off and the delay of 3 is kept.
    settings.looping = false;
    settings.prewarm = true;
    settings.startDelay.Reset(kMinMaxCurveScalar, 3.0f);
    settings.CheckConsistency();
    EXPECT_FALSE(settings.prewarm);
    EXPECT_EQ(settings.startDelay.scalar, 3.0f);

    // With looping, prewarm wins and the delay gives way: the two-scalar curve becomes a plain
    // constant of 0, mode included.
    settings.looping = true;
    settings.prewarm = true;
    settings.startDelay.Reset(kMinMaxCurveTwoScalars, 3.0f);
    settings.CheckConsistency();
    EXPECT_TRUE(settings.prewarm);
    EXPECT_EQ(settings.startDelay.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(settings.startDelay.scalar, 0.0f);
}

TEST(ParticleSystemStateTest, ConstructionSeedsTheEmissionWithZero)
{
    ParticleSystemState state(kMemDefault);
    EXPECT_EQ(state.time, 0.0f);
    EXPECT_EQ(state.numLoops, 0);
    EXPECT_EQ(state.emissionState.interval, 0.0f);
    EXPECT_EQ(state.emissionState.carry, 0.0f);
    // Each word after the first is the previous one times 1812433253 plus 1, modulo 2^32, so 0
    // leads to 1, 1812433254 and 1900727103. A state of four zeros would keep a xorshift generator
    // at zero, and this sequence avoids it even for seed 0.
    const XorShift128State& random = state.emissionState.random.GetState();
    EXPECT_EQ(random.x, 0u);
    EXPECT_EQ(random.y, 1u);
    EXPECT_EQ(random.z, 1812433254u);
    EXPECT_EQ(random.w, 1900727103u);
}

TEST(ParticleSystemStateTest, TheCycleStopsOrWrapsOncePerCall)
{
    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.lengthInSec = 2.0f;

    settings.looping = false;
    ParticleSystemState once(kMemDefault);
    // Time runs 0.5, 1.5, then 4.5, which is cut to 2; the last step reaches 2.25 and is cut
    // again. Stopping at the end does not count as a loop.
    for (float dt : {0.5f, 1.0f, 3.0f, 0.25f})
    {
        once.AdvanceCycle(dt, settings);
        EXPECT_LE(once.time, 2.0f);
    }
    EXPECT_EQ(once.time, 2.0f);
    EXPECT_EQ(once.numLoops, 0);

    settings.looping = true;
    ParticleSystemState looping(kMemDefault);
    looping.AdvanceCycle(1.5f, settings);
    EXPECT_EQ(looping.time, 1.5f);
    looping.AdvanceCycle(5.0f, settings); // 6.5: more than two durations
    // A call takes off one duration at most: 6.5 - 2 = 4.5, which is still past the end. The next
    // call adds 0.5 and takes off another 2, giving 3. A long step is thus worked off over later
    // calls, and time may exceed the length meanwhile.
    EXPECT_EQ(looping.time, 4.5f);
    EXPECT_EQ(looping.numLoops, 1);
    looping.AdvanceCycle(0.5f, settings);
    EXPECT_EQ(looping.time, 3.0f);
    EXPECT_EQ(looping.numLoops, 2);
}

namespace
{
// Sub-emitters as a module would hand them over, by type.
class FakeSubEmitters : public ParticleSubEmitterSource
{
public:
    explicit FakeSubEmitters(std::vector<int> types) : m_Types(std::move(types)) {}
    int GetSubEmitterCount() const override { return static_cast<int>(m_Types.size()); }
    // The caller supplies arrays with room for GetSubEmitterCount() entries and a zeroed
    // countPerType, because the counts are incremented, not set. Each type indexes countPerType,
    // so it has to lie between 0 and kParticleSubEmitterTypeCount - 1.
    void GetSubEmitters(ParticleSystem** targets, int32_t* properties, float* probabilities,
                        int32_t countPerType[kParticleSubEmitterTypeCount]) const override
    {
        for (size_t i = 0; i < m_Types.size(); ++i)
        {
            targets[i] = Target(i);
            properties[i] = static_cast<int32_t>(i) + 10;
            probabilities[i] = 0.5f;
            ++countPerType[m_Types[i]];
        }
    }
    void PrepareTarget(ParticleSystem& target) const override { prepared.push_back(&target); }

    // Made-up addresses, distinct and not null, such as 0x1030 for index 2. They serve only as
    // identities to compare and must not be dereferenced.
    static ParticleSystem* Target(size_t i) { return reinterpret_cast<ParticleSystem*>(0x1000 + 0x10 * (i + 1)); }

    std::vector<int> m_Types;
    // Mutable because PrepareTarget is const, yet has to record its calls for the test.
    mutable std::vector<ParticleSystem*> prepared;
};
} // namespace

TEST(ParticleSystemUpdateDataTest, SubEmitterRecordsFollowTheirTypes)
{
    ParticleSystemReadOnlyState settings(kMemDefault);
    ParticleSystemState state(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    ParticleSystemUpdateData data(nullptr, settings, state, 0.02f);
    // The list is grouped by rising type, so the records of one type lie side by side: type 0
    // takes records 0 and 1, type 2 takes record 2 and type 4 takes record 3.
    FakeSubEmitters source({0, 0, 2, 4});
    data.PrepareSubEmitters(&source, particles);

    EXPECT_EQ(data.GetSubEmitterCount(), 4);
    EXPECT_EQ(data.GetSubEmitterCount(0), 2);
    EXPECT_EQ(data.GetSubEmitterCount(1), 0);
    EXPECT_EQ(data.GetSubEmitterCount(2), 1);
    EXPECT_EQ(data.GetSubEmitterCount(4), 1);
    const ParticleSubEmitterRecord* death = data.GetSubEmitters(2);
    EXPECT_EQ(death, data.GetSubEmitters(0) + 2);
    EXPECT_EQ(death->system, FakeSubEmitters::Target(2));
    // The fake hands out index + 10, so 12 ties this record to index 2.
    EXPECT_EQ(death->properties, 12);
    EXPECT_EQ(death->emitProbability, 0.5f);
    EXPECT_EQ(death->emitted, 0);
    EXPECT_EQ(data.GetSubEmitters(4), data.GetSubEmitters(0) + 3);
    // One PrepareTarget call for each sub-emitter, and below it one accumulator for each of the
    // two entries of type 0.
    EXPECT_EQ(source.prepared.size(), 4u);
    EXPECT_EQ(particles.GetEmitAccumulatorCount(), 2);
}

TEST(ParticleSystemUpdateDataTest, BirthSubEmittersKeepAtMostTwoAccumulators)
{
    struct Case
    {
        std::vector<int> types;
        // The expected count is the number of type 0 entries, capped at 2: five of them still give
        // 2, {0, 1} gives 1 and the other types add nothing.
        int accumulators;
    } cases[] = {{{0, 0}, 2}, {{0, 0, 0, 0, 0}, 2}, {{0, 1}, 1}, {{1, 3}, 0}, {{}, 0}};
    ParticleSystemReadOnlyState settings(kMemDefault);
    ParticleSystemState state(kMemDefault);
    for (const Case& c : cases)
    {
        // Fresh particles for each case, so a count left by the previous case cannot hide a wrong
        // result.
        ParticleSystemParticles particles(kMemDefault);
        ParticleSystemUpdateData data(nullptr, settings, state, 0.02f);
        FakeSubEmitters source(c.types);
        data.PrepareSubEmitters(&source, particles);
        EXPECT_EQ(particles.GetEmitAccumulatorCount(), c.accumulators) << c.types.size();
        EXPECT_EQ(data.GetSubEmitterCount(), static_cast<int>(c.types.size()));
    }

    // No source, and many sub-emitters (scratch past the stack buffers).
    ParticleSystemParticles particles(kMemDefault);
    ParticleSystemUpdateData none(nullptr, settings, state, 0.02f);
    // A null source is allowed and leaves no records.
    none.PrepareSubEmitters(nullptr, particles);
    EXPECT_EQ(none.GetSubEmitterCount(), 0);
    ParticleSystemUpdateData many(nullptr, settings, state, 0.02f);
    FakeSubEmitters lots(std::vector<int>(600, 3));
    many.PrepareSubEmitters(&lots, particles);
    EXPECT_EQ(many.GetSubEmitterCount(3), 600);
    // The last of the 600 records still holds its own target, so the larger list kept its order to
    // the end.
    EXPECT_EQ(many.GetSubEmitters(3)[599].system, FakeSubEmitters::Target(599));
}
