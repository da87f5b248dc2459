/*
 * Plays a clip of a constant signal through an AudioSource whose manager outputs to memory, and
 * checks the source's play states, its cached distance values and its channel groups. A test
 * changes the source or the manager, runs Update to carry the change on, mixes blocks, and then
 * reads the peak of the last block, the channel or the cache. Updates and mixes are stepped by
 * hand, so their order and number matter in each test. The tests share one fixture and add a
 * listener, a stub physics module or static plug-ins where they need them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A 16-bit stereo PCM WAV at 44100 Hz holding one value in every sample.

// An audio manager on the memory output, a source on an active game object
// and a clip of a constant signal; the world plays.
class AudioSourcePlaybackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        // Set before the game object is activated, so the source joins a world that is already
        // playing.
        SetIsWorldPlaying(true);
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        // The clip's settings refer to this file, so it has to stay until the clip is gone.
        m_Wav = std::make_unique<ConstantWavFile>("/tmp/velto-source-XXXXXX");
        ASSERT_TRUE(m_Wav->IsWritten());
        SampleClip::Settings settings = m_Wav->ClipSettings();
        m_Clip = CreateObjectFromCode<AudioClip>();
        m_Clip->SetSettings(settings);
        const char* const classes[] = {"Transform", "AudioSource", nullptr};
        m_Object = CreateGameObjectWithHideFlags("Speaker", false, 0, classes);
        ASSERT_NE(m_Object, nullptr);
        m_Source = m_Object->QueryComponent<AudioSource>();
        ASSERT_NE(m_Source, nullptr);
        // The clip is set before the object is activated, so the play on awake has something to
        // play. Every test therefore starts with a pending play unless it stops or disables the
        // source.
        m_Source->SetAudioClip(m_Clip);
        m_Object->Activate();
    }
    // Takes things down in the reverse order of their use: the source before the clip it plays,
    // both before the manager, and the file last.
    void TearDown() override
    {
        // Null when the test destroyed the object itself or SetUp ended early.
        if (m_Object != nullptr)
            DestroyObjectImmediate(m_Object);
        Object::DeleteInstance(m_Clip);
        Object::DeleteInstance(m_Manager);
        SetIsWorldPlaying(false);
        m_Wav.reset();
    }

    // The largest magnitude in the last mixed block.
    float MixPeak(int blocks = 1)
    {
        // Earlier blocks only let time pass; the peak is taken from the last one.
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(blocks));
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels));
        float peak = 0.0f;
        // The block is interleaved, so frames times channels covers every sample of every speaker.
        for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }
    // Counts the sound manager's channels over all sources, so a channel left behind by a restart
    // would show up.
    size_t ChannelCount() { return GetSoundManager()->GetChannels().size_slow(); }

    MemoryOutput m_Output;
    // Declared after m_Output, whose address it takes, so it is removed before the output is
    // destroyed. As a member it is in place before SetUp creates the manager.
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    GameObject* m_Object = nullptr;
    AudioSource* m_Source = nullptr;
    std::unique_ptr<ConstantWavFile> m_Wav;
};

TEST_F(AudioSourcePlaybackTest, ADisabledSourceDoesNotPlay)
{
    m_Source->SetEnabled(false);
    // The refused play logs an entry that carries the source's instance id and makes no channel.
    // Disabling also ended the pending play on awake, so the source no longer reports playing.
    m_Source->Play(0.0);
    EXPECT_TRUE(m_Log.Contains("Can not play a disabled audio source"));
    EXPECT_EQ(m_Log.Entries().back().instanceID, m_Source->GetInstanceID());
    EXPECT_FALSE(m_Source->IsPlaying());
    EXPECT_TRUE(m_Source->GetChannel().IsNull());
}

TEST_F(AudioSourcePlaybackTest, AClipIsHeardFromTheUpdateThatStartsIt)
{
    // Play-on-awake found no listener when the source joined: it reports
    // playing and plays at its first update.
    EXPECT_TRUE(m_Source->IsPendingPlay());
    EXPECT_TRUE(m_Source->IsPlaying());
    // A pending play has no channel yet: the source says it is playing while the mix is still
    // silent.
    EXPECT_EQ(MixPeak(), 0.0f);
    m_Manager->Update();
    EXPECT_FALSE(m_Source->IsPendingPlay());
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    m_Manager->Update();
    EXPECT_TRUE(m_Source->IsPlaying());
    EXPECT_GT(MixPeak(), 0.25f) << "the constant signal, at once";
    EXPECT_EQ(m_Clip->GetPlayCount(), 1u);
}

TEST_F(AudioSourcePlaybackTest, TwoPlaysInAFrameMakeOneChannelAndAPlayOnAPlayingSourceRestarts)
{
    m_Manager->Update();
    // Ends the play on awake, so that the next Play makes a new channel instead of acting on the
    // running one.
    m_Source->Stop(true);
    EXPECT_FALSE(m_Source->IsPlaying());
    m_Source->Play(0.0);
    SoundChannelInstance* first = m_Source->GetChannel().GetInstance();
    ASSERT_NE(first, nullptr);
    // No update has run since the first Play, so this one finds the fresh channel and resumes it.
    // It does not count as another play of the clip, which is why the count at the end is 3 and
    // not 4.
    m_Source->Play(0.0);
    EXPECT_EQ(m_Source->GetChannel().GetInstance(), first) << "the resume path";
    EXPECT_EQ(ChannelCount(), 1u);
    m_Manager->Update();
    EXPECT_TRUE(m_Source->IsPlaying());

    // Stores a start of 4410 samples, 0.1 seconds at 44100 Hz. The update above made the source
    // truly playing, so the next Play takes the restart path and not the resume path.
    m_Source->SetSamplePosition(4410);
    m_Source->Play(0.0);
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    EXPECT_EQ(ChannelCount(), 1u) << "the old channel was stopped";
    m_Manager->Update();
    uint32_t position = 0;
    // Nothing was mixed since the restart, so the channel still stands exactly at its start
    // position.
    ASSERT_EQ(0, m_Source->GetChannel()->GetPositionPCM(&position));
    EXPECT_EQ(position, 4410u) << "restarted from the stored sample position";
    EXPECT_EQ(m_Clip->GetPlayCount(), 3u) << "the play on awake, the play after the stop and the restart";
}

TEST_F(AudioSourcePlaybackTest, PositionsInSecondsAndSamples)
{
    m_Source->SetSecPosition(2.5f);
    // 2.5 seconds at the clip's 44100 Hz are 110250 samples.
    EXPECT_EQ(m_Source->GetSamplePosition(), 110250u);
    EXPECT_EQ(m_Source->GetSecPosition(), 0.0f) << "nothing plays";
    m_Source->SetAudioClip(nullptr);
    // Without a clip there is no rate to turn seconds into samples, so the position becomes 0 and
    // the earlier 110250 does not stay.
    m_Source->SetSecPosition(2.5f);
    EXPECT_EQ(m_Source->GetSamplePosition(), 0u);
}

TEST_F(AudioSourcePlaybackTest, PitchRefusalsNameTheSource)
{
    struct Case
    {
        float pitch;
        int32_t format;
        int32_t loadType;
        const char* warning;
    };
    // A negative pitch is refused only when format and load type are both 1; with either of them
    // at 0 it is taken. Infinity and NaN are refused whatever the clip is. A null warning marks a
    // case that must be accepted without a log entry.
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), 0, 0, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {std::nanf(""), 0, 0, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
        {-1.0f, 1, 1,
         "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which are stored in "
         "an uncompressed format or will be decompressed at load time."},
        {-1.0f, 0, 1, nullptr},
        {-1.0f, 1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SampleClip::Settings settings;
        settings.compressionFormat = c.format;
        settings.loadType = c.loadType;
        m_Clip->SetSettings(settings);
        // Starts each case from 1, so a refused value can be seen to leave the pitch alone. It
        // comes before the log is counted, so that nothing this call might log is counted in the
        // case.
        m_Source->SetPitch(1.0f);
        const size_t before = m_Log.Entries().size();
        m_Source->SetPitch(c.pitch);
        if (c.warning == nullptr)
        {
            EXPECT_EQ(m_Source->GetPitch(), c.pitch);
            EXPECT_EQ(m_Log.Entries().size(), before);
            continue;
        }
        EXPECT_EQ(m_Source->GetPitch(), 1.0f) << c.warning;
        ASSERT_EQ(m_Log.Entries().size(), before + 1);
        EXPECT_EQ(m_Log.Entries().back().message, c.warning);
        EXPECT_EQ(m_Log.Entries().back().instanceID, m_Source->GetInstanceID());
    }
}

TEST_F(AudioSourcePlaybackTest, PausingMovesAScheduledStartByTheTimeSpentPaused)
{
    m_Manager->Update();
    MixPeak(); // a pause clock of 0 would mean "not paused"
    m_Source->Stop(true);
    // This play gives the channel a scheduled start, which the assertion after the update
    // confirms. Without one there would be no delay for the pause to move.
    m_Source->Play(-1.0);
    m_Manager->Update();
    ASSERT_TRUE(m_Source->HasScheduledStartDelay());
    uint32_t high = 0, low = 0;
    ASSERT_EQ(0, m_Source->GetChannel()->getDelay(1, &high, &low));
    // The kit gives the start as two 32-bit halves of one 64-bit clock value: high 1 and low 5
    // make 4294967301.
    const uint64_t start = (static_cast<uint64_t>(high) << 32) | low;
    const uint64_t before = m_Manager->GetDSPClock();
    m_Manager->SetPause(true);
    // The clock runs on during the pause, so its advance over these ten blocks is the time spent
    // paused.
    MixPeak(10);
    const uint64_t paused = m_Manager->GetDSPClock() - before;
    ASSERT_GT(paused, 0u);
    m_Manager->SetPause(false);
    ASSERT_EQ(0, m_Source->GetChannel()->getDelay(1, &high, &low));
    // The start must move by exactly the paused time: a start at 3000 with 10000 samples spent
    // paused would become 13000. Left alone, the sound would lose that much of its wait.
    EXPECT_EQ((static_cast<uint64_t>(high) << 32) | low, start + paused);
}

TEST_F(AudioSourcePlaybackTest, ExtensionPropertiesAreClearedByNameMovingTheLastIntoTheGap)
{
    // The properties are added in the order 7, 3, 7, 5. Each one's property name is ten times its
    // name, which lets the checks below see that the fields of an entry move together.
    for (int32_t name : {7, 3, 7, 5})
        m_Source->AppendExtensionProperty({name, name * 10, static_cast<float>(name)});
    // Removing the first 7 moves the last entry into its place, giving 5, 3, 7. Then the second 7,
    // now last, goes too and 5, 3 remain, so the order of the entries is not kept.
    m_Source->ClearExtensionProperties(7);
    ASSERT_EQ(m_Source->GetNumExtensionProperties(), 2);
    EXPECT_EQ(m_Source->ReadExtensionName(0), 5);
    EXPECT_EQ(m_Source->ReadExtensionName(1), 3);
    EXPECT_EQ(m_Source->ReadExtensionPropertyName(1), 30);
    // With two entries left, -1 and 2 lie just outside the range. Such reads give 0 and do not
    // fail.
    EXPECT_EQ(m_Source->ReadExtensionPropertyValue(-1), 0.0f);
    EXPECT_EQ(m_Source->ReadExtensionPropertyValue(2), 0.0f);
    EXPECT_EQ(m_Source->ReadExtensionName(5), 0);
}

TEST_F(AudioSourcePlaybackTest, DisablingStopsAndDestroyingLeavesTheManagersLists)
{
    m_Manager->Update();
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    m_Source->SetEnabled(false);
    // The channel goes at once, without waiting for an update.
    EXPECT_TRUE(m_Source->GetChannel().IsNull());
    EXPECT_EQ(ChannelCount(), 0u);
    EXPECT_TRUE(m_Manager->GetActiveSources().empty());
    m_Source->SetEnabled(true);
    EXPECT_FALSE(m_Manager->GetActiveSources().empty());
    DestroyObjectImmediate(m_Object);
    // Keeps TearDown from destroying the object a second time.
    m_Object = nullptr;
    EXPECT_TRUE(m_Manager->GetActiveSources().empty());
    EXPECT_TRUE(m_Manager->GetScheduledSources().empty());
}
} // namespace

namespace
{
// A listener where the test puts it.
struct ListenerAt : AudioListenerLink
{
    // The getters read these fields at each call, so a test can move the listener by assigning to
    // them.
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
    Vector3f GetPosition() const override { return position; }
    Vector3f GetVelocity() const override { return velocity; }
};

TEST_F(AudioSourcePlaybackTest, TheDistanceModelsFollowTheirRolloffMode)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float minDistance;
        float maxDistance;
        float rolloffScale;
        float distance;
        float gain;
    };
    // The logarithmic gains fit min / (min + scale * (distance - min)): at distance 2, scale 1
    // gives 1 / 2 and scale 2 gives 1 / 3, while inside the minimum distance the gain stays 1. The
    // linear gain is (11 - 6) / (11 - 1) = 0.5 halfway and 0 beyond the maximum. A mode that is
    // none of the three leaves the sound at full gain.
    const Case cases[] = {
        {"logarithmic at 2", AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 2.0f, 0.5f},
        {"logarithmic inside", AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 0.5f, 1.0f},
        {"logarithmic with scale 2", AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 2.0f, 2.0f, 1.0f / 3.0f},
        {"linear halfway", AudioSource::kRolloffLinear, 1.0f, 11.0f, 1.0f, 6.0f, 0.5f},
        {"linear beyond", AudioSource::kRolloffLinear, 1.0f, 11.0f, 1.0f, 12.0f, 0.0f},
        {"custom at half the distance", AudioSource::kRolloffCustom, 1.0f, 40.0f, 1.0f, 20.0f, 0.5f},
        {"another mode", 7, 1.0f, 40.0f, 1.0f, 20.0f, 1.0f},
    };
    // The custom case reads the rolloff curve that Reset leaves: at 20 of 40 units the expected
    // gain is 0.5.
    m_Source->Reset();
    for (const Case& c : cases)
    {
        m_Source->SetRolloffMode(c.mode);
        m_Source->SetMinDistance(c.minDistance);
        m_Source->SetMaxDistance(c.maxDistance);
        // The scale belongs to the manager, not the source. It is set in every case, or the 2 of
        // the third case would carry over into the later ones.
        m_Manager->SetRolloffScale(c.rolloffScale);
        EXPECT_NEAR(m_Source->CalculateRolloff(c.distance), c.gain, 1e-6f) << c.what;
    }
}

TEST_F(AudioSourcePlaybackTest, TheCacheReadsTheCurvesAtTheListenersDistanceAndShiftsThePitch)
{
    ListenerAt listener;
    // The source stands at z = 10 and the listener moves towards negative z, so the gap grows by
    // 34 units a second.
    listener.velocity = Vector3f(0.0f, 0.0f, -34.0f);
    m_Manager->AddListener(listener);
    m_Source->Reset();
    m_Source->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    // A curve with a single key has the same value at every distance, so the results below do not
    // depend on where it is read.
    Keyframe spread(0.0f, 0.25f);
    m_Source->GetSpreadCurve().SetKeys(&spread, 1);
    Keyframe blend(0.0f, 1.0f);
    m_Source->GetSpatialBlendCurve().SetKeys(&blend, 1);
    m_Source->UpdateCache();
    // The second call finds the source where the first one left it. The jump to z = 10 is thus not
    // taken for a velocity of the source, and only the listener's motion shifts the pitch.
    m_Source->UpdateCache();
    const AudioSourceCache& cache = m_Source->GetCache();
    EXPECT_EQ(cache.distance, 10.0f);
    // The curve value is a share of the full circle: 0.25 * 360 = 90 degrees.
    EXPECT_EQ(cache.spread, 90.0f);
    // The expected 0.9 is (340 - 34) / 340, with sound travelling at 340 units a second.
    EXPECT_NEAR(cache.dopplerPitch, 0.9f, 1e-6f) << "receding at 34 m/s";
    blend.value = 0.5f;
    m_Source->GetSpatialBlendCurve().SetKeys(&blend, 1);
    m_Source->UpdateCache();
    // The shift is weighted by the spatial blend: half of the way from 1 to 0.9 is 0.95.
    EXPECT_NEAR(m_Source->GetCache().dopplerPitch, 0.95f, 1e-6f);

    struct Mix
    {
        float level;
        int32_t millibels;
    };
    // Up to 1 the level is converted as 2000 * log10(level): 0.5 gives -602.06, kept as -602.
    // Level 0 has no logarithm and gets the floor of -10000. Above 1 the formula no longer holds:
    // for 1.1 it would give about 83, but 1000 is expected.
    for (const Mix& mix : {Mix{1.1f, 1000}, Mix{1.0f, 0}, Mix{0.5f, -602}, Mix{0.0f, -10000}})
    {
        Keyframe key(0.0f, mix.level);
        m_Source->GetReverbZoneMixCurve().SetKeys(&key, 1);
        m_Source->UpdateCache();
        EXPECT_EQ(m_Source->GetCache().reverbLevel, mix.millibels) << mix.level;
    }
    // The listener lives on the test's stack, so it must leave the manager before the test ends.
    // The checks below also need a manager with no listener.
    m_Manager->RemoveListener(listener);

    // Without a listener every curve is read at 0 and nothing shifts.
    const Keyframe ramp[] = {Keyframe(0.0f, 0.2f), Keyframe(1.0f, 1.0f)};
    // A ramp shows where the curve is read: only its start gives 0.2, although the source still
    // stands at z = 10.
    m_Source->GetSpatialBlendCurve().SetKeys(ramp, 2);
    m_Source->UpdateCache();
    EXPECT_EQ(m_Source->GetCache().distance, 0.0f);
    EXPECT_NEAR(m_Source->GetCache().spatialBlendLevel, 0.2f, 1e-6f);
    EXPECT_EQ(m_Source->GetCache().dopplerPitch, 1.0f);
    EXPECT_EQ(m_Source->GetCache().distanceAttenuation, 1.0f);
}
} // namespace

namespace
{
TEST_F(AudioSourcePlaybackTest, AKitShutDownReleasesSourcesAndClipsAndARestartPlaysAgain)
{
    m_Manager->Update();
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    ASSERT_FALSE(m_Clip->GetSound().IsNull());
    // The reset closes the kit system and brings up another. Sound and channel belonged to the old
    // one, so the source and the clip must both have let go of them.
    m_Manager->ResetSoundSystem();
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(m_Source->GetChannel().IsNull());
    EXPECT_TRUE(m_Clip->GetSound().IsNull());
    // The clip lost its sound in the reset, so this play only works if the sound is made again in
    // the new system.
    m_Source->Play(0.0);
    m_Manager->Update();
    EXPECT_TRUE(m_Source->IsPlaying());
    EXPECT_GT(MixPeak(), 0.25f);
}
} // namespace

namespace
{
// A source under a rigid body moves with the body's fixed steps: its update
// runs there, its velocity measured from the position deltas.
TEST_F(AudioSourcePlaybackTest, ASourceUnderABodyUpdatesOnFixedSteps)
{
    GameObject* body = CreateGameObject("Cart", "Transform", "Rigidbody", nullptr);
    m_Source->GetTransformPtr()->SetParent(body->GetTransformPtr());
    m_Manager->Update();
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    EXPECT_EQ(m_Source->GetUpdateMode(), 1);
    // Copied by value, because the cache is changed in place by later updates.
    const Vector3f before = m_Source->GetCache().position;
    body->GetTransformPtr()->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    m_Manager->Update();
    EXPECT_EQ(m_Source->GetCache().position, before) << "not in the frame update";
    // The fixed step picks up the position that the frame update left alone.
    m_Manager->FixedUpdate();
    EXPECT_EQ(m_Source->GetCache().position, Vector3f(2.0f, 0.0f, 0.0f));
    // The source leaves the body first, so that TearDown still finds m_Object whatever destroying
    // the body does to its children.
    m_Source->GetTransformPtr()->SetParent(nullptr);
    DestroyObjectImmediate(body);
}
} // namespace

#include "Runtime/Dynamics/Public/PhysicsInterface.h"

namespace
{
// A physics module that only answers a body's velocity.
class BodyVelocityPhysics : public IPhysics
{
public:
    Vector3f velocity = Vector3f::zero;
    // Counts the velocity queries, so a test can tell an answer of the physics module from a
    // measured velocity that happens to be equal.
    int asked = 0;

    Vector3f GetBodyVelocity(Rigidbody&) override
    {
        ++asked;
        return velocity;
    }
    // From here on the overrides only complete the interface with empty answers.
    Vector3f GetGravity() override { return Vector3f::zero; }
    void OverlapBoxWithCallback(PhysicsSceneHandle, const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, QueryTriggerInteraction,
                                OverlapColliderCallback&) override
    {
    }
    bool GetColliderShapeInfo(Collider*, ColliderShapeInfo&) override { return false; }
    void GetCollidersInHierarchy(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetBodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetBodyState(Rigidbody&, RigidbodyState&) override {}
    bool GetBodyIsKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    managed::Ref<managed::Object> ConvertCollision(const PhysicsCollisionRecord&) override { return {}; }
    InstanceID GetColliderMaterialInstanceID(Collider&) override { return kInstanceIDNone; }
    InstanceID GetMeshColliderMeshInstanceID(MeshCollider&) override { return kInstanceIDNone; }
    void* CreateKitMeshWithOptions(Mesh&, bool, uint32_t, const Matrix4x4f&, uint32_t) override { return nullptr; }
    bool CookMeshToBytes(Mesh&, bool, dynamic_array<uint8_t>&) override { return false; }
    void Unused() override {}
    void ReleaseKitObject(void*, int32_t) override {}
    void* CreateHeightField(uint32_t, uint32_t, const int16_t*) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void* CreateMeshFromCookedBytes(bool, const void*, uint32_t) override { return nullptr; }
    void FreeBlock(void*) override {}
    void AutoSyncTransforms() override {}
    bool GetAutoSyncTransforms() override { return false; }
    void SetAutoSyncTransforms(bool) override {}
    PhysicsSceneHandle CreatePhysicsScene() override { return {}; }
    void ReleasePhysicsScene(PhysicsSceneHandle) override {}
    bool IsDefaultPhysicsScene(PhysicsSceneHandle) override { return false; }
    PhysicsSceneHandle GetDefaultPhysicsScene() override { return {}; }
    PhysicsSceneHandle GetPhysicsSceneForGameObject(GameObject&) override { return {}; }
};

// A source on a rigid body takes the body's velocity from the physics
// module; one under a body, or without a physics module, measures deltas.
TEST_F(AudioSourcePlaybackTest, ASourceOnABodyTakesTheBodysVelocity)
{
    BodyVelocityPhysics physics;
    physics.velocity = Vector3f(0.0f, 3.0f, -4.0f);
    // Stands in for the physics module until the end of the test.
    Seam<IPhysics>::ScopedOverride installed(&physics);
    const Vector3f start = m_Source->GetTransformPtr()->GetPosition();

    // Under a body: the deltas, and the physics module is not asked.
    GameObject* body = CreateGameObject("Cart", "Transform", "Rigidbody", nullptr);
    m_Source->GetTransformPtr()->SetParent(body->GetTransformPtr());
    m_Source->UpdateCache();
    // The body is on the parent and not on the source's own game object, so its velocity is not
    // asked for and the source's own movement counts.
    EXPECT_EQ(physics.asked, 0);
    EXPECT_EQ(m_Source->GetCache().velocity, Vector3f::zero);
    m_Source->GetTransformPtr()->SetParent(nullptr);
    DestroyObjectImmediate(body);

    // On its own game object: the body's velocity, whatever the deltas say.
    ASSERT_NE(AddComponentByName(*m_Source->GetGameObjectPtr(), "Rigidbody", nullptr), nullptr);
    // A move of 5 along x would measure as a velocity along x. The expected (0, 3, -4) has no x
    // part, so it can only come from the physics module.
    m_Source->GetTransformPtr()->SetPosition(start + Vector3f(5.0f, 0.0f, 0.0f));
    m_Source->UpdateCache();
    EXPECT_EQ(physics.asked, 1);
    EXPECT_EQ(m_Source->GetCache().velocity, Vector3f(0.0f, 3.0f, -4.0f));

    // Without the physics module the same source falls back to the deltas.
    Seam<IPhysics>::ScopedOverride absent(nullptr);
    // Moves the source back, so there is a delta to measure. The count staying at 1 shows that the
    // replaced module was not asked again.
    m_Source->GetTransformPtr()->SetPosition(start);
    m_Source->UpdateCache();
    EXPECT_EQ(physics.asked, 1);
    EXPECT_NE(m_Source->GetCache().velocity, Vector3f(0.0f, 3.0f, -4.0f));
}
} // namespace

#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"

namespace
{
// Gives the group directly above, not the top of the chain, so a test can check each link by
// itself.
audiokit::ChannelGroup* ParentOf(audiokit::ChannelGroup* group)
{
    audiokit::ChannelGroup* parent = nullptr;
    EXPECT_EQ(group->GetParentGroup(&parent), audiokit::kOk);
    return parent;
}

// The source's two groups hang under the engine group its listener-effects
// flag picks, the dry one under the wet one unless effects are bypassed.
TEST_F(AudioSourcePlaybackTest, TheGroupsFollowTheBypassFlags)
{
    // Set before the first update, so the channel is started with the flag already on.
    m_Source->SetBypassListenerEffects(true);
    m_Manager->Update();
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    m_Manager->Update();
    ASSERT_NE(m_Source->GetWetGroup(), nullptr);
    EXPECT_EQ(ParentOf(m_Source->GetWetGroup()), m_Manager->GetChannelGroup_NoFX_UseVolume());
    EXPECT_EQ(ParentOf(m_Source->GetDryGroup()), m_Source->GetWetGroup());
    EXPECT_GT(MixPeak(), 0.25f) << "under the wet group";

    m_Source->SetBypassListenerEffects(false);
    // Moves the groups of the playing source at once, with no update in between.
    m_Source->ApplySettings();
    EXPECT_EQ(ParentOf(m_Source->GetWetGroup()), m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_GT(MixPeak(), 0.25f) << "under FX_UseVol";

    m_Source->SetBypassEffects(true);
    m_Source->ApplySettings();
    // The dry group now skips the wet one and hangs directly under the engine group. The sound
    // keeps playing but no longer passes the wet group.
    EXPECT_EQ(ParentOf(m_Source->GetDryGroup()), m_Manager->GetChannelGroup_FX_UseVolume()) << "past the wet group's filters";
    EXPECT_GT(MixPeak(), 0.25f);
}

// The offer function hands out a pointer to this definition, so it is static and outlives every
// test that uses the plug-in.
NativeAudioEffectDefinition s_RoutingSpatializer{};
int32_t OfferRoutingSpatializer(NativeAudioEffectDefinition** list)
{
    *list = &s_RoutingSpatializer;
    // The number of definitions in the list.
    return 1;
}

// A spatializer "RoutingSpat" and an ambisonic decoder "RoutingDecoder" with
// two parameters among the static plug-ins.
AudioEffectParameterDefinition s_DecoderParameters[2]{};
NativeAudioEffectDefinition s_RoutingDecoder{};
// The decoder's parameters read 0.5 and 1.5 and record what they are set to.
float s_DecoderSet[2] = {0.0f, 0.0f};
int32_t SetDecoderParameter(AudioEffectUnitState*, int32_t index, float value)
{
    s_DecoderSet[index] = value;
    return 0;
}
int32_t GetDecoderParameter(AudioEffectUnitState*, int32_t index, float* value, char*)
{
    *value = 0.5f + static_cast<float>(index);
    return 0;
}
int32_t OfferRoutingDecoder(NativeAudioEffectDefinition** list)
{
    *list = &s_RoutingDecoder;
    return 1;
}
// Tests that name one of these plug-ins call this first. The static makes the registration happen
// once per process, however many tests ask for it.
void EnsureRoutingPlugins()
{
    static const bool registered = []
    {
        // Copies at most one byte less than the field holds. The definition is static and zeroed,
        // so the last byte stays 0 and the name is terminated.
        std::strncpy(s_RoutingSpatializer.name, "RoutingSpat", sizeof(s_RoutingSpatializer.name) - 1);
        s_RoutingSpatializer.flags = kAudioEffectSpatializer;
        RegisterStaticPlugin({"RoutingSpatializer", nullptr, nullptr, &OfferRoutingSpatializer});
        std::strncpy(s_RoutingDecoder.name, "RoutingDecoder", sizeof(s_RoutingDecoder.name) - 1);
        s_RoutingDecoder.flags = kAudioEffectAmbisonicDecoder;
        // Must match the length of s_DecoderParameters and s_DecoderSet, which are indexed by
        // parameter number.
        s_RoutingDecoder.parameterCount = 2;
        s_RoutingDecoder.parameters = s_DecoderParameters;
        s_RoutingDecoder.setFloatParameter = &SetDecoderParameter;
        s_RoutingDecoder.getFloatParameter = &GetDecoderParameter;
        RegisterStaticPlugin({"RoutingDecoder", nullptr, nullptr, &OfferRoutingDecoder});
        return true;
    }();
    (void)registered;
}

// Tells in which of the source's groups a unit sits, and so where it runs relative to the filters.
audiokit::ChannelGroup* GroupHolding(audiokit::DSP* dsp)
{
    audiokit::ChannelGroup* group = nullptr;
    EXPECT_EQ(dsp->GetChannelGroup(&group), audiokit::kOk);
    return group;
}

TEST_F(AudioSourcePlaybackTest, TurningSpatializeOffReleasesTheSpatializerAndOnMakesANewOne)
{
    EnsureRoutingPlugins();
    m_Manager->SetSpatializerPlugin("RoutingSpat");
    m_Source->SetSpatialize(true);
    m_Manager->Update();
    ASSERT_FALSE(m_Source->GetChannel().IsNull());
    m_Manager->Update();
    EXPECT_NE(m_Source->GetSpatializerDSP(), nullptr);
    // The channel's flag bit 1 follows the spatializer at every cache push.
    ASSERT_NE(m_Source->GetChannel().GetInstance(), nullptr);
    // Pushed by hand, because switching the spatializer does not by itself promise a new flag on
    // the channel.
    m_Source->ApplyCacheToChannel(m_Source->GetChannel());
    EXPECT_EQ(m_Source->GetChannel()->m_ChannelFlags & 2u, 2u);
    m_Source->SetSpatialize(false);
    EXPECT_EQ(m_Source->GetSpatializerDSP(), nullptr) << "released at once";
    m_Source->ApplyCacheToChannel(m_Source->GetChannel());
    EXPECT_EQ(m_Source->GetChannel()->m_ChannelFlags & 2u, 0u);
    m_Source->SetSpatialize(true);
    EXPECT_NE(m_Source->GetSpatializerDSP(), nullptr) << "made again";

    // A spatializer name without a definition: the source warns and plays.
    m_Source->SetSpatialize(false);
    // The name changes while spatialize is off, so that turning it on has to look up the new name.
    m_Manager->SetSpatializerPlugin("Missing");
    m_Source->SetSpatialize(true);
    // The missing plug-in leaves the source without a spatializer but does not stop it from being
    // used.
    EXPECT_EQ(m_Source->GetSpatializerDSP(), nullptr);
    EXPECT_TRUE(m_Log.Contains("An audio spatializer is specified in the audio project settings, but the associated plugin was not found"));
    m_Source->SetSpatialize(false);
}
// The spatializer runs before the filters in the dry group, after them in
// the wet group with SpatializePostEffects, and in the dry group again when
// effects are bypassed.
TEST_F(AudioSourcePlaybackTest, TheSpatializerSitsBeforeOrAfterTheFilters)
{
    EnsureRoutingPlugins();
    m_Manager->SetSpatializerPlugin("RoutingSpat");
    m_Source->SetSpatialize(true);
    m_Manager->Update();
    m_Manager->Update();
    // The same pointer is compared through the whole test: the unit is expected to move between
    // the groups, not to be made again.
    audiokit::DSP* spatializer = m_Source->GetSpatializerDSP();
    ASSERT_NE(spatializer, nullptr);
    EXPECT_EQ(GroupHolding(spatializer), m_Source->GetDryGroup());
    m_Source->SetSpatializePostEffects(true);
    // The flag alone is not relied on to move the unit; this call puts it in its new place.
    m_Source->ApplyFilters();
    EXPECT_EQ(GroupHolding(spatializer), m_Source->GetWetGroup());
    // The post-effects flag is still on, but the bypass wins: the spatializer returns to the dry
    // group, which no longer passes through the wet one.
    m_Source->SetBypassEffects(true);
    m_Source->ApplySettings();
    EXPECT_EQ(GroupHolding(spatializer), m_Source->GetDryGroup());
    m_Source->SetSpatialize(false);
}

// With the manager's "m_VirtualizeEffects" the spatializer of a source heard
// on no real channel is switched off, and on again once a channel is real.
TEST_F(AudioSourcePlaybackTest, TheSpatializerRestsWhileEveryChannelIsVirtual)
{
    EnsureRoutingPlugins();
    // With a single real voice and two playing sources, one of the two must be virtual. The
    // manager is woken again after this so that the count reaches the kit system.
    m_Manager->SetRealVoiceCount(1);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    m_Manager->SetSpatializerPlugin("RoutingSpat");
    m_Source->SetSpatialize(true);
    // The lowest claim on the voice: 255 yields to the other source's 0.
    m_Source->SetPriority(255);
    const char* const classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* louder = CreateGameObjectWithHideFlags("Louder", false, 0, classes);
    ASSERT_NE(louder, nullptr);
    AudioSource* first = louder->QueryComponent<AudioSource>();
    first->SetAudioClip(m_Clip);
    first->SetPriority(0);
    // The test starts the source itself, so a play on awake must not come first.
    first->SetPlayOnAwake(false);
    louder->Activate();
    first->Play(0.0);
    m_Source->Play(0.0);
    m_Manager->Update();
    m_Manager->Update();
    ASSERT_NE(m_Source->GetSpatializerDSP(), nullptr);
    ASSERT_TRUE(first->IsPlaying());
    ASSERT_TRUE(m_Source->IsPlaying());
    // Asks the unit itself, so that the source's own flag and the true state of the kit are both
    // checked.
    auto active = [&]
    {
        bool on = false;
        EXPECT_EQ(m_Source->GetSpatializerDSP()->GetActive(&on), audiokit::kOk);
        return on;
    };

    MixPeak();
    m_Manager->Update();
    EXPECT_TRUE(m_Source->IsSpatializerInactive()) << "its only channel is virtual";
    EXPECT_FALSE(active());

    // Frees the only real voice, which the remaining channel takes over by the time of the next
    // check.
    first->Stop(true);
    MixPeak();
    m_Manager->Update();
    EXPECT_FALSE(m_Source->IsSpatializerInactive()) << "its channel is real again";
    EXPECT_TRUE(active());
    // This source uses the fixture's clip, so it has to go before TearDown deletes the clip.
    DestroyObjectImmediate(louder);
    m_Source->SetSpatialize(false);
}

// An ambisonic clip without a decoder warns and plays as it is; with the
// manager's decoder its channel carries the decoder, whose parameters are
// read from it once and given to the next one.
TEST_F(AudioSourcePlaybackTest, AnAmbisonicClipGetsTheManagersDecoderOrWarnsAndPlays)
{
    // The warnings are counted by this text, so it has to follow the wording the source logs.
    constexpr const char* kNoDecoder = "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created "
                                       "successfully. Make sure an ambisonic decoder is selected in the audio settings.";
    EnsureRoutingPlugins();
    // Describes the same stereo file again, this time marked ambisonic. Rate, channels and sample
    // size must fit what the file holds.
    SampleClip::Settings settings;
    settings.frequency = 44100;
    settings.channels = 2;
    settings.bitsPerSample = 16;
    settings.length = 1.0f;
    settings.ambisonic = true;
    settings.resource = m_Wav->ClipSettings().resource;
    m_Clip->SetSettings(settings);
    ASSERT_TRUE(m_Clip->IsAmbisonic());

    m_Source->Play(0.0);
    m_Manager->Update();
    m_Manager->Update();
    // The number is kept rather than fixed at one, because only its staying the same matters once
    // a decoder is there.
    const size_t warnings = m_Log.Count(kLogTypeWarning, kNoDecoder);
    EXPECT_GE(warnings, 1u);
    ASSERT_NE(m_Source->GetChannel().GetInstance(), nullptr);
    EXPECT_EQ(m_Source->GetChannel().GetInstance()->m_PluginDSP, nullptr);
    EXPECT_GT(MixPeak(), 0.25f) << "plays without a decoder";

    m_Manager->SetAmbisonicDecoderPlugin("RoutingDecoder");
    // The running channel began without a decoder. A stop and a new play give a channel that is
    // started with the decoder selected.
    m_Source->Stop(true);
    m_Source->Play(0.0);
    m_Manager->Update();
    m_Manager->Update();
    EXPECT_EQ(m_Log.Count(kLogTypeWarning, kNoDecoder), warnings) << "the decoder was made";
    ASSERT_NE(m_Source->GetChannel().GetInstance(), nullptr);
    EXPECT_NE(m_Source->GetChannel().GetInstance()->m_PluginDSP, nullptr);
    // These values are kept by the source and not by the decoder, so they outlast the channel.
    const AudioSource::AmbisonicData* data = m_Source->GetAmbisonicData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->parameters.size(), 2u);
    EXPECT_EQ(data->parameters[0], 0.5f) << "read from the decoder";
    EXPECT_EQ(data->parameters[1], 1.5f);
    EXPECT_EQ(data->volume, 1.0f);

    // A later decoder is given the values read before.
    s_DecoderSet[0] = s_DecoderSet[1] = 0.0f;
    // The recorded values were zeroed just before, so finding 0.5 and 1.5 again proves that the
    // new decoder was set from the stored ones.
    m_Source->Stop(true);
    m_Source->Play(0.0);
    m_Manager->Update();
    EXPECT_EQ(s_DecoderSet[0], 0.5f);
    EXPECT_EQ(s_DecoderSet[1], 1.5f);
    m_Source->Stop(true);
}
} // namespace
