/*
 * Exercises the particle storage, which keeps one array per attribute with a slot per particle,
 * without running the modules. Fill gives a test a small storage with known values; the test then
 * adds optional channels, resizes, kills or copies script records, and checks that the arrays stay
 * in step with the live count. The bit set, the messages and the slots reserved beyond the live
 * count have tests of their own. Call order matters: a channel added later takes its length from
 * the particles already present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// A storage of n particles whose slot i holds position x = i and seed = i.
void Fill(ParticleSystemParticles& ps, size_t n)
{
    // Reserving before the resize fixes the capacity at 32 even for a handful of particles, a
    // figure that later checks rely on.
    ps.Reserve(32);
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        ps.position.x[i] = static_cast<float>(i);
        ps.position.y[i] = ps.position.z[i] = 0.0f;
        ps.velocity.x[i] = ps.velocity.y[i] = ps.velocity.z[i] = 0.0f;
        ps.animatedVelocity.x[i] = ps.animatedVelocity.y[i] = ps.animatedVelocity.z[i] = 0.0f;
        // Only z of the rotation and x of the size are written: the other axes have no slots until
        // Add3DRotation or Add3DSize creates them.
        ps.rotation.z[i] = 0.0f;
        ps.size.x[i] = 2.0f;
        ps.color[i] = ColorRGBA32(1, 2, 3, 4);
        ps.randomSeed[i] = static_cast<uint32_t>(i);
        ps.agePercent[i] = 50.0f;
        // An inverse of 0.5 is a lifetime of 2; at an age of 50 percent, 1 of it remains.
        ps.invStartLifetime[i] = 0.5f;
    }
}
} // namespace

TEST(ParticleSystemParticlesTest, ChannelsAreCreatedWithTheirFillValues)
{
    ParticleSystemParticles ps(kMemDefault);
    EXPECT_EQ(ps.referenceCount.load(), 1);
    Fill(ps, 5);
    EXPECT_EQ(ps.GetCapacity(), 32u);

    ScriptParticleRecord record{};
    ps.CopyToScriptParticles(&record, 1, 0);
    EXPECT_EQ(record.axisOfRotation.z, 1.0f) << "(0, 0, 1) while the channel is absent";
    EXPECT_EQ(record.size.y, 2.0f);
    EXPECT_EQ(record.flags, 0u);

    // An absent axis channel reads back as (0, 0, 1), but a created one is filled with (0, 1, 0),
    // so adding it changes what the script record reports. Add3DSize copies x into y and z, which
    // keeps the reported size.
    ps.AddAxisOfRotation();
    ps.AddSpeedModifier();
    ps.Add3DSize();
    ps.AddCustomData(1);
    ASSERT_EQ(ps.axisOfRotation.y.size(), 5u);
    EXPECT_EQ(ps.axisOfRotation.x[4], 0.0f);
    EXPECT_EQ(ps.axisOfRotation.y[4], 1.0f);
    EXPECT_EQ(ps.axisOfRotation.z[4], 0.0f);
    EXPECT_EQ(ps.speedModifier[2], 1.0f);
    EXPECT_EQ(ps.size.y[3], 2.0f);
    EXPECT_EQ(ps.size.z[3], 2.0f);
    // The indices are the one given to AddCustomData, the component, then the particle.
    EXPECT_EQ(ps.customData[1][3][4], 0.0f);
    EXPECT_GE(ps.axisOfRotation.x.capacity(), 32u);

    ps.CopyToScriptParticles(&record, 1, 0);
    EXPECT_EQ(record.axisOfRotation.y, 1.0f);
    EXPECT_EQ(record.flags, kScriptParticleUses3DSize);
    EXPECT_FLOAT_EQ(record.startLifetime, 2.0f);
    EXPECT_FLOAT_EQ(record.remainingLifetime, 1.0f);

    // Growing keeps every channel at the live count; custom data grows with 0.
    ps.Resize(40);
    EXPECT_EQ(ps.speedModifier.size(), 40u);
    EXPECT_EQ(ps.size.z.size(), 40u);
    EXPECT_EQ(ps.customData[1][0][39], 0.0f);
    // 40 is past the reserved 32, so the storage grows; being a multiple of eight, 40 needs no
    // rounding up.
    EXPECT_EQ(ps.axisOfRotation.x.capacity(), 40u);
}

TEST(ParticleSystemParticlesTest, ScriptRecordsSetLifetimesAndOnlyExistingChannels)
{
    ParticleSystemParticles ps(kMemDefault);
    Fill(ps, 3);
    ps.SetUsesTriggerBits(true);
    ps.triggerBits.Set(1, true);
    ScriptParticleRecord records[3] = {};
    // A start lifetime of 0 is accepted: its inverse becomes infinity, and the age is 0 where the
    // plain formula would divide 0 by 0.
    records[0].startLifetime = 0.0f;
    records[1].startLifetime = 4.0f;
    records[1].remainingLifetime = -1.0f;
    records[1].rotation = Vector3f(1.0f, 2.0f, 3.0f);
    records[2].startLifetime = 4.0f;
    records[2].remainingLifetime = 1.0f;
    ps.CopyFromScriptParticles(records, 3, 0);
    EXPECT_EQ(ps.agePercent[0], 0.0f);
    EXPECT_EQ(ps.invStartLifetime[0], std::numeric_limits<float>::infinity());
    // The formula would give 100 * (1 + 1 / 4) = 125 for record 1, but a negative remaining time
    // is stored as the dead age. Record 2 follows it: 100 * (1 - 1 / 4) = 75.
    EXPECT_EQ(ps.agePercent[1], kParticleDeadAgePercent);
    EXPECT_FLOAT_EQ(ps.agePercent[2], 75.0f);
    // x and y of the record's rotation are dropped, because this storage has no 3D rotation
    // arrays.
    EXPECT_EQ(ps.rotation.z[1], 3.0f);
    EXPECT_FALSE(ps.triggerBits.Get(1));
    // More records than live particles: the rest is not written.
    ScriptParticleRecord many[8] = {};
    ps.CopyFromScriptParticles(many, 8, 2);
    ps.CopyToScriptParticles(many, 8, 2);
    EXPECT_EQ(ps.GetParticleCount(), 3u);
}

TEST(ParticleSystemParticlesTest, KillingMovesTheLastParticleIntoTheSlot)
{
    ParticleSystemParticles ps(kMemDefault);
    Fill(ps, 10);
    ps.AddTrailHistory();
    ps.SetUsesTriggerBits(true);
    // Particle 9's ring, wrapped: start 2, three entries.
    const size_t maxEntries = ps.trailHistory.maxEntries;
    ASSERT_EQ(maxEntries, 4u);
    // With four places per ring, ages 0, 1 and 2 lie at places 2, 3 and 0: age counts from the
    // oldest entry, at start, and head names the newest.
    ps.trailHistory.start[9] = 2;
    ps.trailHistory.count[9] = 3;
    ps.trailHistory.head[9] = 0;
    for (size_t age = 0; age < 3; ++age)
        ps.trailHistory.Entry(9, age).time = static_cast<float>(10 + age);
    ps.triggerBits.Set(9, true);

    struct Fired
    {
        std::vector<size_t> indices;
    } fired;
    ParticleDeathCallback callback;
    callback.userData = &fired;
    callback.fire = [](void* user, ParticleSystemParticles&, size_t index) { static_cast<Fired*>(user)->indices.push_back(index); };
    size_t live = 10;
    // Lowers live through the reference; the storage is given the new count by the Resize(live)
    // after both kills.
    ParticleSystemParticles::KillParticle(&callback, ps, 3, live);
    EXPECT_EQ(live, 9u);
    EXPECT_EQ(fired.indices, std::vector<size_t>{3});
    EXPECT_EQ(ps.position.x[3], 9.0f);
    EXPECT_EQ(ps.randomSeed[3], 9u);
    EXPECT_EQ(ps.trailHistory.count[3], 3u);
    for (size_t age = 0; age < 3; ++age)
        EXPECT_EQ(ps.trailHistory.Entry(3, age).time, static_cast<float>(10 + age)) << age;
    EXPECT_FALSE(ps.triggerBits.Get(3)) << "the trigger bit is not copied";
    // The callback may be null. Particle 8, now the last, moves into slot 0, so slot 3 keeps what
    // it received.
    ParticleSystemParticles::KillParticle(nullptr, ps, 0, live);
    EXPECT_EQ(live, 8u);
    ps.Resize(live);
    EXPECT_EQ(ps.GetParticleCount(), 8u);

    // Growing the rings keeps each in age order at the front of its region.
    ps.trailHistory.Resize(ps.trailHistory.slotCount, 6);
    // Places 2, 3 and 0 would be misread in a ring of six, where age 2 is looked up at place 4, so
    // the entries have to be repacked to 0, 1 and 2.
    EXPECT_EQ(ps.trailHistory.start[3], 0u);
    EXPECT_EQ(ps.trailHistory.head[3], 2u);
    for (size_t age = 0; age < 3; ++age)
        EXPECT_EQ(ps.trailHistory.Entry(3, age).time, static_cast<float>(10 + age)) << age;
}

TEST(ParticleSystemParticlesTest, BitSetsGrowWithTheirFillAndClearThePastTheEnd)
{
    ParticleBitSet bits(kMemDefault);
    bits.Resize(40, false);
    bits.Set(3, true);
    bits.Resize(70, true);
    EXPECT_TRUE(bits.Get(3));
    EXPECT_FALSE(bits.Get(39));
    // The new bits begin inside word 1 and end inside word 2, so the fill has to join a partly
    // used word. The last word then holds 70 - 64 = 6 bits.
    for (size_t b = 40; b < 70; ++b)
        EXPECT_TRUE(bits.Get(b)) << b;
    ASSERT_EQ(bits.GetWordCount(), 3u);
    EXPECT_EQ(bits.GetWords()[2], (1u << 6) - 1u) << "bits 70 to 95 clear";
    bits.Resize(10, false);
    EXPECT_EQ(bits.GetWordCount(), 1u);
    EXPECT_EQ(bits.GetWords()[0], 1u << 3);
    bits.Resize(0, false);
    EXPECT_EQ(bits.GetWords(), nullptr);
}

TEST(ParticleSystemParticlesTest, AccumulatorCountLowersWithoutFreeing)
{
    ParticleSystemParticles ps(kMemDefault);
    Fill(ps, 4);
    ps.SetEmitAccumulatorCount(2);
    ASSERT_EQ(ps.emitAccumulator[1].size(), 4u);
    ps.emitAccumulator[1][0] = 0.75f;
    ps.SetEmitAccumulatorCount(1);
    EXPECT_EQ(ps.GetEmitAccumulatorCount(), 1);
    EXPECT_NE(ps.emitAccumulator[1].data(), nullptr);
    ps.Resize(6);
    EXPECT_EQ(ps.emitAccumulator[0].size(), 6u);
    EXPECT_EQ(ps.emitAccumulator[1].size(), 4u) << "no longer resized";
    ScriptParticleRecord record{};
    // The three values tell the outcomes apart: 9 would mean the copy skipped the field, 0.75 that
    // it read the disabled array, and 0 that it wrote the default.
    record.emitAccumulator[1] = 9.0f;
    ps.CopyToScriptParticles(&record, 1, 0);
    EXPECT_EQ(record.emitAccumulator[1], 0.0f) << "not reported";
}

TEST(ParticleSystemParticlesTest, CollisionMessagesGoOncePerReceiver)
{
    ParticleSystemParticles ps(kMemDefault);
    ps.SetCollisionEventsEnabled(true);
    auto event = [](int32_t body)
    {
        ParticleCollisionEvent e{};
        e.bodyInstanceID = body;
        return e;
    };
    for (int32_t body : {7, 3, 7, 5, 3})
        ps.collisionEvents.push_back(event(body));
    // Sorting brings equal bodies together as 3, 3, 5, 7, 7, so that each receiver's events form
    // one run.
    ps.SortCollisionEvents();
    for (size_t i = 1; i < ps.collisionEvents.size(); ++i)
        EXPECT_LE(ps.collisionEvents[i - 1].bodyInstanceID, ps.collisionEvents[i].bodyInstanceID);

    // 5 no longer exists: nothing sent for it.
    struct Log
    {
        std::vector<int32_t> asked;
    } log;
    ParticleCollisionMessageSender sender;
    sender.userData = &log;
    sender.send = [](void* user, int32_t receiver)
    {
        static_cast<Log*>(user)->asked.push_back(receiver);
        // Returning false for 5 does not end the sending: 7 is still asked.
        return receiver != 5;
    };
    ps.SendCollisionMessages(sender);
    EXPECT_EQ(log.asked, (std::vector<int32_t>{3, 5, 7}));

    ps.SetCollisionEventsEnabled(false);
    EXPECT_TRUE(ps.collisionEvents.empty());
}

TEST(ParticleSystemParticlesTest, TriggerMessageBoundsAgesAndListsEmpty)
{
    ParticleSystemParticles ps(kMemDefault);
    Fill(ps, 3);
    ps.agePercent[2] = 500.0f;
    ps.triggerParticleLists[1].push_back(2);
    int sent = 0;
    ps.SendTriggerMessage([](void* user) { ++*static_cast<int*>(user); }, &sent);
    EXPECT_EQ(sent, 1);
    // 500 is lowered to the dead age, while an age within range such as 50 is left alone.
    EXPECT_EQ(ps.agePercent[2], kParticleDeadAgePercent);
    EXPECT_EQ(ps.agePercent[0], 50.0f);
    ps.ClearTriggerLists();
    EXPECT_TRUE(ps.triggerParticleLists[1].empty());
    // The count starts at 1, so the first release is also the last.
    EXPECT_TRUE(ps.RemoveReference()) << "the last holder";
}

TEST(ParticleSystemParticlesTest, RotationAndNoiseAxesFollowTheirFlags)
{
    ParticleSystemParticles ps(kMemDefault);
    Fill(ps, 6);
    ps.AddAngularVelocity();
    EXPECT_EQ(ps.angularVelocity.z.size(), 6u);
    EXPECT_TRUE(ps.angularVelocity.x.empty()) << "only z without 3D rotation";
    // Also widens the angular velocity, since that channel already exists, with the new axes at 0.
    ps.Add3DRotation();
    EXPECT_EQ(ps.rotation.x.size(), 6u);
    EXPECT_EQ(ps.angularVelocity.y.size(), 6u);
    EXPECT_EQ(ps.angularVelocity.y[5], 0.0f);

    ps.AddNoiseSize();
    ps.noiseSize.x[2] = 3.0f;
    // Widens the noise size along with the size, copying x per particle: slot 2 carries its 3 into
    // y and z.
    ps.Add3DSize();
    EXPECT_EQ(ps.noiseSize.y[2], 3.0f);
    EXPECT_EQ(ps.noiseSize.z[2], 3.0f);

    // Reserve gives every existing array the exact capacity; a smaller one does nothing.
    ps.Reserve(64);
    EXPECT_EQ(ps.GetCapacity(), 64u);
    EXPECT_EQ(ps.angularVelocity.x.capacity(), 64u);
    EXPECT_EQ(ps.noiseSize.z.capacity(), 64u);
    ps.Reserve(32);
    EXPECT_EQ(ps.GetCapacity(), 64u);

    ScriptParticleRecord record{};
    record.angularVelocity = Vector3f(1.0f, 2.0f, 3.0f);
    record.startLifetime = 1.0f;
    ps.CopyFromScriptParticles(&record, 1, 4);
    ScriptParticleRecord back{};
    ps.CopyToScriptParticles(&back, 1, 4);
    EXPECT_EQ(back.angularVelocity.x, 1.0f);
    EXPECT_EQ(back.angularVelocity.z, 3.0f);
    EXPECT_EQ(back.flags, kScriptParticleUses3DSize | kScriptParticleUses3DRotation);
}

// The modules work on groups of four particles, reading the last group's
// padding slots too: every slot the storage reserves past the live count
// reads as zero until a particle is written there, also when the heap hands
// the storage out holding an earlier block's bytes.
TEST(ParticleSystemParticlesTest, SlotsReservedPastTheLiveCountReadAsZero)
{
    // The 64 blocks stay alive until the lambda returns and are then freed together, so a later
    // allocation of the same size is likely to receive one full of NaN. NaN equals nothing, so a
    // single leftover fails the comparison with 0.
    const auto dirtyTheHeap = [](size_t count)
    {
        std::vector<ParticleFloatArray> blocks;
        for (int i = 0; i < 64; ++i)
        {
            ParticleFloatArray& block = blocks.emplace_back(count, std::numeric_limits<float>::quiet_NaN(), kMemDefault);
            block.resize_uninitialized(count);
        }
    };
    ParticleSystemParticles ps(kMemDefault);
    dirtyTheHeap(32);
    Fill(ps, 5);
    // Reads through data() up to the capacity, since these slots lie beyond the array's size: 32 -
    // 5 = 27 of them after Fill.
    const auto padding = [](const auto& array, size_t from)
    {
        std::vector<double> values;
        for (size_t i = from; i < array.capacity(); ++i)
            values.push_back(static_cast<double>(array.data()[i]));
        return values;
    };
    EXPECT_EQ(padding(ps.agePercent, 5), std::vector<double>(27, 0.0));
    EXPECT_EQ(padding(ps.randomSeed, 5), std::vector<double>(27, 0.0));
    EXPECT_EQ(padding(ps.velocity.z, 5), std::vector<double>(27, 0.0));
    // A storage grown again, and a channel added later.
    dirtyTheHeap(48);
    // The blocks just freed have the size this growth asks for; 48 - 5 = 43 slots are then
    // padding.
    ps.Reserve(48);
    EXPECT_EQ(padding(ps.invStartLifetime, 5), std::vector<double>(43, 0.0));
    dirtyTheHeap(48);
    ps.AddAxisOfRotation();
    // Live particles get 1 in this channel, so its fill has to stop at the live count.
    EXPECT_EQ(padding(ps.axisOfRotation.y, 5), std::vector<double>(43, 0.0));
}

// The modules read and write the last group of four or eight particles
// whole: a storage grown to any count, by a reserve or by a resize past its
// capacity, holds whole groups of eight in every channel, the padding zeroed.
TEST(ParticleSystemParticlesTest, AStorageGrownToAnyCountHoldsWholeGroupsOfEight)
{
    struct Case
    {
        const char* how;
        // first is the number of particles filled before growing; 0 leaves out Fill, so the
        // storage starts empty. A reserve of 0 leaves out the Reserve call.
        size_t first, reserve, count;
    };
    const Case cases[] = {
        {"a resize of an empty storage", 0, 0, 37},
        {"a resize past the capacity", 5, 0, 45},
        {"a reserve", 5, 37, 37},
        {"a reserve of a small count", 0, 3, 3},
    };
    for (const Case& c : cases)
    {
        ParticleSystemParticles ps(kMemDefault);
        if (c.first)
            Fill(ps, c.first);
        // Added before the growth so that optional channels go through it too.
        ps.AddAxisOfRotation();
        ps.AddCustomData(0);
        if (c.reserve)
            ps.Reserve(c.reserve);
        ps.Resize(c.count);
        // Integer division rounds up to a multiple of eight: 37 gives 44 / 8 * 8 = 40, 45 gives 48
        // and 3 gives 8.
        const size_t whole = (std::max(c.count, c.reserve) + 7) / 8 * 8;
        const auto check = [&](const auto& array, const char* name)
        {
            EXPECT_EQ(array.capacity() % 8, 0u) << c.how << ": " << name << " holds " << array.capacity();
            EXPECT_GE(array.capacity(), whole) << c.how << ": " << name;
            for (size_t i = array.size(); i < array.capacity(); ++i)
                EXPECT_EQ(static_cast<double>(array.data()[i]), 0.0) << c.how << ": " << name << " slot " << i;
        };
        check(ps.position.x, "position.x");
        check(ps.velocity.z, "velocity.z");
        check(ps.animatedVelocity.y, "animatedVelocity.y");
        check(ps.agePercent, "agePercent");
        check(ps.invStartLifetime, "invStartLifetime");
        check(ps.randomSeed, "randomSeed");
        check(ps.axisOfRotation.y, "axisOfRotation.y");
        check(ps.customData[0][3], "customData[0][3]");
    }
}
