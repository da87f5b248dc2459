/*
 * Checks SubModule in three areas: which configured entries are listed as sub-emitters, how stored
 * entries are clamped and older layouts converted, and how birth emission treats a child's delay
 * and duration. The child systems come from a map installed through a scoped Seam override, so
 * lookups by instance id work without real components. Old layouts are written from small structs
 * and read back through a type tree. The birth test routes the emit callback into a recorder, then
 * compares the recorded times and carries with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Child systems by instance id, standing in for the component.
class FakeChildSystems : public ParticleSubEmitterSystems
{
public:
    struct Child
    {
        bool active = true;
        ParticleSystemReadOnlyState settings{kMemDefault};
        EmissionModule emission{kMemDefault};
    };

    // Registers a child, or reuses the one already under that id. The returned reference stays
    // valid through later Add calls because std::map does not move its nodes; the birth test holds
    // three of them at once.
    Child& Add(InstanceID id, bool active = true)
    {
        Child& child = m_Children[id];
        child.active = active;
        return child;
    }
    // The pointer only encodes the id and must not be dereferenced: id 20 gives 0x10000 + 320 =
    // 0x10140. Find reverses this sum, so the two have to change together.
    static ParticleSystem* SystemOf(InstanceID id) { return reinterpret_cast<ParticleSystem*>(static_cast<uintptr_t>(0x10000 + id * 16)); }

    // Uses count rather than operator[], which would insert the id and make a missing child
    // resolve.
    ParticleSystem* Resolve(InstanceID id) override { return m_Children.count(id) != 0 ? SystemOf(id) : nullptr; }
    bool IsGameObjectActiveSelf(const ParticleSystem& system) override { return Find(system).active; }
    const ParticleSystemReadOnlyState& GetMainSettings(const ParticleSystem& system) override { return Find(system).settings; }
    const EmissionModule& GetEmission(const ParticleSystem& system) override { return Find(system).emission; }

private:
    // Turns an address from SystemOf back into its id: (0x10140 - 0x10000) / 16 = 20. An id that
    // was never added makes at() throw.
    Child& Find(const ParticleSystem& system)
    {
        const InstanceID id = static_cast<InstanceID>((reinterpret_cast<uintptr_t>(&system) - 0x10000) / 16);
        return m_Children.at(id);
    }
    std::map<InstanceID, Child> m_Children;
};

SubEmitterData SubEntry(InstanceID id, int32_t type, int32_t properties = 0, float probability = 1.0f)
{
    SubEmitterData entry;
    entry.emitter.SetInstanceID(id);
    entry.type = type;
    entry.properties = properties;
    entry.emitProbability = probability;
    return entry;
}

struct SubEmittersListed
{
    std::vector<ParticleSystem*> systems;
    std::vector<int32_t> properties;
    // Indexed by sub-emitter type; the extra slot makes kSubEmitterManual itself a valid index.
    int32_t counts[kSubEmitterManual + 1];
    int result;
};

SubEmittersListed ListSubEmitters(const SubModule& module)
{
    SubEmittersListed listed;
    // One slot more than there are entries, so data() points at real storage even for an empty
    // module. Both vectors are cut to the returned count after the call.
    listed.systems.resize(module.subEmitters.size() + 1);
    listed.properties.resize(module.subEmitters.size() + 1);
    listed.result = module.GetSubEmitters(listed.systems.data(), listed.properties.data(), nullptr, listed.counts);
    listed.systems.resize(static_cast<size_t>(listed.result));
    listed.properties.resize(static_cast<size_t>(listed.result));
    return listed;
}
} // namespace

// Seven entries go in and three come out. The repeated birth entry of a collapses into one, while
// its death entry stays because the type differs. The birth entry of a was added after that of b
// yet is listed first, so the order is not the order of insertion.
TEST(SubModuleTest, OnlyResolvedActiveChildrenAreListedSortedAndOnce)
{
    FakeChildSystems children;
    // Declared after children, so the override is removed before the object it points to is
    // destroyed.
    Seam<ParticleSubEmitterSystems>::ScopedOverride installed(&children);
    const InstanceID a = 20, b = 30, inactive = 40;
    children.Add(a);
    children.Add(b);
    children.Add(inactive, false);

    SubModule module(kMemDefault);
    module.enabled = true;
    module.subEmitters.push_back(SubEntry(a, kSubEmitterDeath, 1));
    module.subEmitters.push_back(SubEntry(b, kSubEmitterBirth, 2));
    module.subEmitters.push_back(SubEntry(a, kSubEmitterBirth, 3));
    module.subEmitters.push_back(SubEntry(a, kSubEmitterBirth, 3));       // a duplicate
    module.subEmitters.push_back(SubEntry(0, kSubEmitterBirth));          // no emitter
    module.subEmitters.push_back(SubEntry(99, kSubEmitterCollision));     // missing
    module.subEmitters.push_back(SubEntry(inactive, kSubEmitterTrigger)); // inactive
    const SubEmittersListed listed = ListSubEmitters(module);
    ASSERT_EQ(listed.result, 3);
    EXPECT_EQ(listed.systems,
              (std::vector<ParticleSystem*>{FakeChildSystems::SystemOf(a), FakeChildSystems::SystemOf(b), FakeChildSystems::SystemOf(a)}));
    // The properties tell the two entries of a apart: 3 is its birth entry, 2 belongs to b, and 1
    // is the death entry, which sorts last although it was added first.
    EXPECT_EQ(listed.properties, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(listed.counts[kSubEmitterBirth], 2);
    EXPECT_EQ(listed.counts[kSubEmitterCollision], 0);
    EXPECT_EQ(listed.counts[kSubEmitterDeath], 1);
    EXPECT_EQ(listed.counts[kSubEmitterTrigger], 0);

    module.enabled = false;
    EXPECT_EQ(ListSubEmitters(module).result, 0);
    // Seven is the raw number of entries, with the duplicate, the empty reference, the missing and
    // the inactive child included. None of the filtering done for the list applies here.
    EXPECT_EQ(module.GetSubEmittersCount(), 7) << "the count does not look at enabled";

    // One entry that does not resolve counts as none.
    SubModule single(kMemDefault);
    single.subEmitters.push_back(SubEntry(99, kSubEmitterBirth));
    EXPECT_EQ(single.GetSubEmittersCount(), 0);
    // The same entry now names a registered child, so the zero above came from the failed lookup
    // and not from the entry's type or properties.
    single.subEmitters[0].emitter.SetInstanceID(b);
    EXPECT_EQ(single.GetSubEmittersCount(), 1);
}

namespace
{
// The element as version V stored it.
template <int V> struct OldSubEmitterData
{
    int version = V;
    ParticleSystemReference emitter;
    int32_t type = 0;
    int32_t properties = 0;
    float emitProbability = 1.0f;
    // Reports the current element's name instead of the struct's own, so the type tree built from
    // the old layout describes a SubEmitterData.
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(emitter);
        TRANSFER(type);
        TRANSFER(properties);
        TRANSFER(emitProbability);
    }
};

template <int V> struct StoredSubModule
{
    std::vector<OldSubEmitterData<V>> subEmitters;
    static const char* GetTypeString() { return "SubModule"; }
    template <class T> void Transfer(T& transfer)
    {
        // The module's version is separate from that of its elements: StoredSubModule<1> is a
        // version-2 module holding version-1 elements.
        transfer.SetVersion(2);
        TRANSFER(subEmitters);
    }
};

// The version-1 module: two references per type.
struct FirstSubModule
{
    // This layout stores references only. Type, properties and probability have to be supplied by
    // the conversion, which takes the type from the member a reference was stored in.
    ParticleSystemReference subEmitterBirth, subEmitterBirth1, subEmitterCollision, subEmitterCollision1, subEmitterDeath, subEmitterDeath1;
    static const char* GetTypeString() { return "SubModule"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(subEmitterBirth);
        TRANSFER(subEmitterBirth1);
        TRANSFER(subEmitterCollision);
        TRANSFER(subEmitterCollision1);
        TRANSFER(subEmitterDeath);
        TRANSFER(subEmitterDeath1);
    }
};

// Writes the old struct and reads the bytes into the current module, guided by a tree built from
// that same struct. The tree tells the reader the stored layout, which differs from that of the
// module.
template <class Stored> void SafeReadSubModule(Stored& stored, SubModule& module)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, module);
}
} // namespace

TEST(SubModuleTest, StoredEntriesAreClampedAndOldDataConverts)
{
    SubModule stored(kMemDefault);
    // Type 9 and probability 1.5 lie above their ranges and should come back as 4 and 1.0. The
    // properties value 31 is in range and has to survive unchanged.
    stored.subEmitters.push_back(SubEntry(5, 9, 31, 1.5f));
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    EXPECT_EQ(stored.subEmitters[0].type, 4) << "the writer clamps after writing";
    SubModule read(kMemDefault);
    ReadBinary(bytes, read);
    ASSERT_EQ(read.subEmitters.size(), 1u);
    EXPECT_EQ(read.subEmitters[0].emitter.GetInstanceID(), 5);
    EXPECT_EQ(read.subEmitters[0].type, 4);
    EXPECT_EQ(read.subEmitters[0].emitProbability, 1.0f);
    EXPECT_EQ(read.subEmitters[0].properties, 31);

    // Remapping references runs the same Transfer without reading any bytes, and it clamps too.
    // This entry covers the lower ends: type -2 becomes 0 and probability -1 becomes 0.
    SubModule remapped(kMemDefault);
    remapped.subEmitters.push_back(SubEntry(5, -2, 0, -1.0f));
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    remapped.Transfer(remap);
    EXPECT_EQ(remapped.subEmitters[0].type, 0);
    EXPECT_EQ(remapped.subEmitters[0].emitProbability, 0.0f);

    // Version-2 elements knew no duration bit, version-1 ones no lifetime bit.
    StoredSubModule<2> second;
    second.subEmitters.push_back(OldSubEmitterData<2>{});
    second.subEmitters[0].properties = 31;
    second.subEmitters[0].type = 9;
    SubModule converted(kMemDefault);
    SafeReadSubModule(second, converted);
    ASSERT_EQ(converted.subEmitters.size(), 1u);
    // 31 is 16 + 8 + 4 + 2 + 1. A version-2 element loses the 16, which leaves 15; the type is
    // clamped on this path as well.
    EXPECT_EQ(converted.subEmitters[0].properties, 15);
    EXPECT_EQ(converted.subEmitters[0].type, 4);
    StoredSubModule<1> first1;
    first1.subEmitters.push_back(OldSubEmitterData<1>{});
    first1.subEmitters[0].properties = 31;
    SafeReadSubModule(first1, converted);
    // A version-1 element loses both 16 and 8, which leaves 7. The target still held the element
    // from the previous read, so this also shows that it was overwritten.
    EXPECT_EQ(converted.subEmitters[0].properties, 7);

    // The six old references: (X, birth) and (Y, death).
    FirstSubModule first;
    first.subEmitterBirth.SetInstanceID(11);
    first.subEmitterDeath.SetInstanceID(12);
    SubModule old(kMemDefault);
    // An entry already in the module must not survive the conversion; the size of 2 below would
    // otherwise be 3.
    old.subEmitters.push_back(SubEntry(77, kSubEmitterTrigger));
    SafeReadSubModule(first, old);
    ASSERT_EQ(old.subEmitters.size(), 2u);
    EXPECT_EQ(old.subEmitters[0], SubEntry(11, kSubEmitterBirth, 0, 1.0f));
    EXPECT_EQ(old.subEmitters[1], SubEntry(12, kSubEmitterDeath, 0, 1.0f));
    FirstSubModule none;
    SafeReadSubModule(none, old);
    ASSERT_EQ(old.subEmitters.size(), 1u);
    // With all six references empty the result is one birth entry without an emitter, not an empty
    // list, and the two entries from the previous read are gone.
    EXPECT_EQ(old.subEmitters[0], SubEntry(0, kSubEmitterBirth, 0, 1.0f));
}

namespace
{
struct BirthFiring
{
    int index;
    size_t particle;
    // The carry as it was when the callback ran, taken before RecordBirth overwrites it.
    float carry;
    float t0, t1, u, v, duration;
};

// Offers each id as a birth sub-emitter with probability 1. The position in m_Ids becomes the
// index that RecordBirth receives, so ids 1, 2, 3 arrive as 0, 1, 2.
class BirthSources : public ParticleSubEmitterSource
{
public:
    explicit BirthSources(std::vector<InstanceID> ids) : m_Ids(std::move(ids)) {}
    int GetSubEmitterCount() const override { return static_cast<int>(m_Ids.size()); }
    void GetSubEmitters(ParticleSystem** targets, int32_t* properties, float* probabilities,
                        int32_t countPerType[kParticleSubEmitterTypeCount]) const override
    {
        for (size_t i = 0; i < m_Ids.size(); ++i)
        {
            targets[i] = FakeChildSystems::SystemOf(m_Ids[i]);
            properties[i] = 0;
            probabilities[i] = 1.0f;
            ++countPerType[kSubEmitterBirth];
        }
    }
    // Must leave the target alone, since the addresses from SystemOf have no object behind them.
    void PrepareTarget(ParticleSystem&) const override {}
    std::vector<InstanceID> m_Ids;
};

// Stores the call, then sets the carry to 0.25. That differs from both starting carries, 0.5 and
// 0.75, so the test can see where the state was written back.
void RecordBirth(void* user, ParticleSystemEmissionState& state, ParticleSystemUpdateData&, ParticleSystemParticles&, int, int index,
                 size_t particle, float t0, float t1, float u, float v, float w)
{
    static_cast<std::vector<BirthFiring>*>(user)->push_back(BirthFiring{index, particle, state.carry, t0, t1, u, v, w});
    state.carry = 0.25f;
}
} // namespace

TEST(SubModuleTest, BirthEmissionFollowsTheChildsDelayAndDuration)
{
    FakeChildSystems children;
    Seam<ParticleSubEmitterSystems>::ScopedOverride installed(&children);
    FakeChildSystems::Child& delayed = children.Add(1);
    // A delay of 1 s and a single run of 0.5 s mean that this child emits only while the parent
    // particle's age is between about 1.0 s and 1.5 s.
    delayed.settings.startDelay.Reset(kMinMaxCurveScalar, 1.0f);
    delayed.settings.looping = false;
    delayed.settings.lengthInSec = 0.5f;
    FakeChildSystems::Child& plain = children.Add(2);
    plain.settings.startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    plain.settings.looping = true;
    FakeChildSystems::Child& third = children.Add(3);
    third.settings.startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    third.settings.looping = true;
    third.emission.data.rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);

    ParticleSystemReadOnlyState settings(kMemDefault);
    ParticleSystemState state(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    ParticleSystemUpdateData data(nullptr, settings, state, 0.1f);
    BirthSources sources({1, 2, 3});
    data.PrepareSubEmitters(&sources, particles);
    std::vector<BirthFiring> fired;
    data.emitSubEmitter.emit = &RecordBirth;
    data.emitSubEmitter.userData = &fired;
    // The module has no entries of its own; the children that fire are those prepared in data from
    // the sources.
    SubModule module(kMemDefault);

    // Lifetime 2 s; ages 0.5 s, 1.2 s, 1.6 s, 2.1 s (the last past its life).
    const float ages[] = {0.5f, 1.2f, 1.6f, 1.9f};
    particles.Resize(4);
    for (size_t i = 0; i < 4; ++i)
    {
        // Ages become percentages of the 2 s life, so 0.5 s is 25 and 1.2 s is 60. The inverse
        // lifetime of 0.5 below has to match that same life.
        particles.agePercent[i] = ages[i] / 2.0f * 100.0f;
        particles.invStartLifetime[i] = 0.5f;
        particles.randomSeed[i] = static_cast<uint32_t>(i);
        particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
        particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
        particles.emitAccumulator[0][i] = 0.5f;
        particles.emitAccumulator[1][i] = 0.75f;
    }
    const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    module.Update(data, particles, 0, 4, steps);

    std::vector<size_t> delayedParticles, plainParticles;
    for (const BirthFiring& f : fired)
    {
        if (f.index == 0)
        {
            delayedParticles.push_back(f.particle);
            EXPECT_EQ(f.duration, 0.5f);
            EXPECT_EQ(f.carry, 0.5f);
        }
        if (f.index == 1)
        {
            plainParticles.push_back(f.particle);
            EXPECT_EQ(f.carry, 0.75f);
        }
        if (f.index == 2)
        {
            // The third child's carry is derived from its rate of 10 per second instead of being
            // read from an accumulator. It is the fraction of the particles due by t1: a t1 of
            // 0.52 would give 5.2 and a carry of 0.2.
            EXPECT_NEAR(f.carry, 10.0f * f.t1 - std::floor(10.0f * f.t1), 1e-5f) << f.particle;
        }
    }
    // Only the particle 0.2 s past the one-second delay feeds the delayed child.
    EXPECT_EQ(delayedParticles, std::vector<size_t>{1});
    EXPECT_EQ(plainParticles, (std::vector<size_t>{0, 1, 2, 3}));
    for (const BirthFiring& f : fired)
    {
        if (f.index == 0)
        {
            // Times are relative to the end of the delay: 1.2 - 1.0 = 0.2 at the end of the step,
            // and 0.1 earlier at its start.
            EXPECT_NEAR(f.t1, 0.2f, 1e-5f);
            EXPECT_NEAR(f.t0, 0.1f, 1e-5f);
            EXPECT_NEAR(f.v, 0.1f, 1e-5f);
        }
    }
    // The first two children's carries are written back.
    EXPECT_EQ(particles.emitAccumulator[0][1], 0.25f);
    // Particle 0 is younger than the delay, so the callback never ran for it and its starting
    // carry remains.
    EXPECT_EQ(particles.emitAccumulator[0][0], 0.5f);
    EXPECT_EQ(particles.emitAccumulator[1][3], 0.25f);
}
