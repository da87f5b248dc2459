/*
 * Pins down how an AudioSource takes its defaults, clamps its settings, lays out its stored fields
 * and converts data of versions 1 to 3. The fixture supplies one new source per test, and small
 * structs stand in for the older layouts: SafeReadInto feeds them to a source as stored data.
 * Conversion has two stages. Rolloff curves of versions 1 and 2 are rebuilt during the read, while
 * the 2D or 3D choice for old data falls in CheckConsistency, which looks at the clip and so has
 * to run after SetAudioClip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class AudioSourceSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        m_Source = CreateObjectFromCode<AudioSource>();
    }
    void TearDown() override
    {
        // The fixture owns its objects through raw pointers, so each one needs an explicit delete.
        // This also runs after a fatal assertion ends a test early.
        Object::DeleteInstance(m_Source);
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }

    AudioSource* m_Source = nullptr;
    // Extra objects a test creates. Tests push each one right after creating it, so a later ASSERT
    // cannot leak it; m_Source stays out of the list, or it would be deleted twice.
    std::vector<Object*> m_Objects;
};

// Reduces a curve to (time, value) pairs so that whole curves compare in one expectation. Slopes,
// weights and infinity modes are dropped, so tests that care about them check the keyframe itself.
// An empty curve gives an empty vector.
std::vector<std::pair<float, float>> KeysOf(const AnimationCurve& curve)
{
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        keys.emplace_back(curve.GetKey(i).time, curve.GetKey(i).value);
    return keys;
}

using Keys = std::vector<std::pair<float, float>>;

TEST_F(AudioSourceSettingsTest, AResetSourceIs2DWithALinearRolloffAndOneLoadedWithoutCurvesIs3D)
{
    m_Source->Reset();
    // The parentheses around Keys{...} are needed: the preprocessor does not treat braces as
    // grouping and would split the macro argument at their commas.
    EXPECT_EQ(KeysOf(m_Source->GetSpatialBlendCurve()), (Keys{{0.0f, 0.0f}}));
    EXPECT_EQ(KeysOf(m_Source->GetRolloffCurve()), (Keys{{0.0f, 1.0f}, {1.0f, 0.0f}}));
    EXPECT_EQ(KeysOf(m_Source->GetSpreadCurve()), (Keys{{0.0f, 0.0f}}));
    EXPECT_EQ(KeysOf(m_Source->GetReverbZoneMixCurve()), (Keys{{0.0f, 1.0f}}));
    const Keyframe& key = m_Source->GetRolloffCurve().GetKey(1);
    // KeysOf does not show tangents or weights, so the last rolloff key is checked by hand.
    EXPECT_EQ(key.inSlope, 0.0f);
    EXPECT_EQ(key.weightedMode, 0);
    EXPECT_FLOAT_EQ(key.inWeight, 1.0f / 3.0f);
    EXPECT_EQ(m_Source->GetPriority(), 128);
    EXPECT_EQ(m_Source->GetMaxDistance(), 500.0f);
    EXPECT_TRUE(m_Source->GetPlayOnAwake());

    AudioSource* loaded = CreateObjectFromCode<AudioSource>();
    m_Objects.push_back(loaded);
    // Without Reset the curves start empty. CheckConsistency takes an empty curve as missing data
    // and fills it in, here with a spatial blend of 1 where Reset gives 0.
    EXPECT_EQ(loaded->GetRolloffCurve().GetKeyCount(), 0);
    loaded->CheckConsistency();
    EXPECT_EQ(KeysOf(loaded->GetSpatialBlendCurve()), (Keys{{0.0f, 1.0f}})) << "fully 3D";
    EXPECT_EQ(KeysOf(loaded->GetRolloffCurve()), (Keys{{0.0f, 1.0f}, {1.0f, 0.0f}})) << "filled";
    EXPECT_EQ(loaded->GetRolloffCurve().GetPreInfinity(), 2);
    EXPECT_EQ(loaded->GetRolloffCurve().GetRotationOrder(), 4);
}

TEST_F(AudioSourceSettingsTest, CheckConsistencyClampsEverySettingAndSingleCurveKeys)
{
    m_Source->Reset();
    m_Source->SetMinDistance(10.0f);
    // Deliberately below the minimum distance of 10, to make the two settings conflict.
    m_Source->SetMaxDistance(5.0f);
    m_Source->SetPriority(300);
    m_Source->SetPitch(7.0f);
    m_Source->SetVolume(1.5f);
    m_Source->SetDopplerLevel(6.0f);
    Keyframe spread(0.0f, 2.0f);
    m_Source->GetSpreadCurve().SetKeys(&spread, 1);
    Keyframe mix(0.0f, 3.0f);
    m_Source->GetReverbZoneMixCurve().SetKeys(&mix, 1);
    m_Source->CheckConsistency();
    EXPECT_EQ(m_Source->GetMinDistance(), 10.0f);
    // The minimum wins the conflict, and the maximum is moved to the next float above 10, so the
    // range between them never becomes empty.
    EXPECT_EQ(m_Source->GetMaxDistance(), 10.000001f);
    EXPECT_EQ(m_Source->GetPriority(), 256);
    EXPECT_EQ(m_Source->GetPitch(), 3.0f);
    EXPECT_EQ(m_Source->GetVolume(), 1.0f);
    EXPECT_EQ(m_Source->GetDopplerLevel(), 5.0f);
    EXPECT_EQ(m_Source->GetSpreadCurve().GetKey(0).value, 1.0f);
    // The reverb zone mix has a limit of 1.1, a little above the limit of 1 for spread, so 3 comes
    // down to 1.1.
    EXPECT_EQ(m_Source->GetReverbZoneMixCurve().GetKey(0).value, 1.1f);

    // The second round tries the lower limits: -4 becomes 0, -7 becomes -3 and -1 becomes 0.
    m_Source->SetPriority(-4);
    m_Source->SetPitch(-7.0f);
    m_Source->SetMinDistance(-1.0f);
    // Both values exceed the spread limit of 1, yet they must survive, because the clamp applies
    // to a curve with a single key, which acts as a plain constant.
    const Keyframe twoKeys[] = {Keyframe(0.0f, 2.0f), Keyframe(1.0f, 2.0f)};
    m_Source->GetSpreadCurve().SetKeys(twoKeys, 2);
    m_Source->CheckConsistency();
    EXPECT_EQ(m_Source->GetPriority(), 0);
    EXPECT_EQ(m_Source->GetPitch(), -3.0f);
    EXPECT_EQ(m_Source->GetMinDistance(), 0.0f);
    EXPECT_EQ(KeysOf(m_Source->GetSpreadCurve()), (Keys{{0.0f, 2.0f}, {1.0f, 2.0f}})) << "two keys are left alone";
}

TEST_F(AudioSourceSettingsTest, TheStoredFormHasTheFieldsInOrderAndRoundTrips)
{
    m_Source->Reset();
    m_Source->SetVolume(0.25f);
    m_Source->SetPriority(7);
    m_Source->SetLoop(true);
    m_Source->SetRolloffMode(AudioSource::kRolloffLinear);
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    m_Source->DispatchTransferTypeTree(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "AudioSource");
    EXPECT_EQ(root.Version(), 4);
    std::vector<std::string> fields;
    // Walks the direct children of the root only, so the inner fields of pointers and curves are
    // not part of the comparison.
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = {"m_GameObject:PPtr<GameObject>",
                                               "m_Enabled:UInt8",
                                               "OutputAudioMixerGroup:PPtr<AudioMixerGroup>",
                                               "m_audioClip:PPtr<AudioClip>",
                                               "m_PlayOnAwake:bool",
                                               "m_Volume:float",
                                               "m_Pitch:float",
                                               "Loop:bool",
                                               "Mute:bool",
                                               "Spatialize:bool",
                                               "SpatializePostEffects:bool",
                                               "Priority:int",
                                               "DopplerLevel:float",
                                               "MinDistance:float",
                                               "MaxDistance:float",
                                               "Pan2D:float",
                                               "rolloffMode:int",
                                               "BypassEffects:bool",
                                               "BypassListenerEffects:bool",
                                               "BypassReverbZones:bool",
                                               "rolloffCustomCurve:AnimationCurve",
                                               "panLevelCustomCurve:AnimationCurve",
                                               "spreadCustomCurve:AnimationCurve",
                                               "reverbZoneMixCustomCurve:AnimationCurve"};
    EXPECT_EQ(fields, expected);

    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { m_Source->DispatchTransferWrite(writer); });
    // Game object (4 + 8), enabled and padding, two pointers, the byte and
    // padding, two floats, four bytes, six 4-byte values, three bytes and
    // padding, then four curves.
    EXPECT_EQ(bytes[12], 1) << "enabled";
    // Offset 40 is 12 for the game object, 4 for enabled with its padding and 24 for two 12-byte
    // pointers.
    EXPECT_EQ(bytes[40], 1) << "play on awake";
    float volume = 0.0f;
    // Copied out with memcpy because the buffer holds plain bytes, and reading a float through a
    // cast pointer would break the aliasing rules.
    std::memcpy(&volume, &bytes[44], 4);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_EQ(bytes[52], 1) << "loop";
    int32_t priority = 0;
    std::memcpy(&priority, &bytes[56], 4);
    EXPECT_EQ(priority, 7);
    AudioSource* copy = CreateObjectFromCode<AudioSource>();
    m_Objects.push_back(copy);
    BytesCache blocks(bytes);
    StreamBinaryReader reader(kNoTransferFlags, kMemDefault);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    // Ending exactly at the size shows that the read consumed as many bytes as the write produced,
    // so both agree on fields and padding.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(copy->GetVolume(), 0.25f);
    EXPECT_EQ(copy->GetRolloffMode(), AudioSource::kRolloffLinear);
    // The copy was never Reset and its curves started empty, so these keys can only come from the
    // bytes.
    EXPECT_EQ(KeysOf(copy->GetRolloffCurve()), (Keys{{0.0f, 1.0f}, {1.0f, 0.0f}}));
    EXPECT_FALSE(copy->IsLoadedFromOldVersion());
}

// Version 1: a rolloff factor with volume bounds in place of the curve.
struct StoredSourceVersion1
{
    // With a factor of 1 and bounds of 0 and 1, the expected curve is simply 1 / distance, capped
    // at 1.
    float volume = 1.0f;
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    }
};

TEST_F(AudioSourceSettingsTest, VersionOneDataBuildsItsRolloffCurveFromTheFactorAndBounds)
{
    StoredSourceVersion1 stored;
    SafeReadInto(stored, *m_Source);
    EXPECT_TRUE(m_Source->IsLoadedFromOldVersion());
    EXPECT_EQ(m_Source->GetRolloffMode(), AudioSource::kRolloffCustom);
    const AnimationCurve& curve = m_Source->GetRolloffCurve();
    std::vector<float> distances = {0.0f};
    // Rebuilds the expected sample points: 0, then 0.1 doubled while below 500, then 500 itself.
    // That makes 15 keys, the last doubling being 409.6.
    for (float d = 0.1f; d < 500.0f; d *= 2.0f)
        distances.push_back(d);
    distances.push_back(500.0f);
    // Fatal on purpose, since the loop below indexes distances by key number.
    ASSERT_EQ(curve.GetKeyCount(), static_cast<int>(distances.size()));
    EXPECT_NEAR(distances[distances.size() - 2], 409.6f, 1e-3f);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const float d = distances[static_cast<size_t>(i)];
        EXPECT_NEAR(curve.GetKey(i).time, d / 500.0f, 1e-6f) << i;
        // Up to a distance of 1 the value stays 1; at 1.6, for example, it is 0.625.
        EXPECT_NEAR(curve.GetKey(i).value, d > 1.0f ? 1.0f / d : 1.0f, 1e-6f) << i;
    }
    EXPECT_EQ(curve.GetKey(curve.GetKeyCount() - 1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.0f);
    // At 3.2: in slope (1/3.2 - 1/2.88) / 0.32, over distance / 500 times 500.
    const Keyframe& key = curve.GetKey(6);
    EXPECT_NEAR(key.time * 500.0f, 3.2f, 1e-4f);
    // The slope is a backward difference over a tenth of the distance, 2.88 being 0.9 times 3.2.
    // Key times are divided by 500, so the slope grows by 500, to about -54.25. The tolerance is
    // wider because that factor also magnifies rounding.
    EXPECT_NEAR(key.inSlope, (1.0f / 3.2f - 1.0f / 2.88f) / 0.32f * 500.0f, 1e-2f);
}

// Version 2 kept the distance curves over the absolute distance.
struct StoredSourceVersion2
{
    float maxDistance = 50.0f;
    AnimationCurve rolloff;
    AnimationCurve reverbZoneMix;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};

TEST_F(AudioSourceSettingsTest, VersionTwoCurvesAreScaledToMaxDistanceButTheReverbZoneMix)
{
    StoredSourceVersion2 stored;
    Keyframe key(25.0f, 0.5f);
    key.inSlope = 0.02f;
    key.outSlope = -0.04f;
    stored.rolloff.SetKeys(&key, 1);
    Keyframe mix(25.0f, 1.0f);
    stored.reverbZoneMix.SetKeys(&mix, 1);
    SafeReadInto(stored, *m_Source);
    ASSERT_EQ(m_Source->GetRolloffCurve().GetKeyCount(), 1);
    const Keyframe& read = m_Source->GetRolloffCurve().GetKey(0);
    EXPECT_FLOAT_EQ(read.time, 0.5f);
    // Dividing the time axis by 50 makes slopes 50 times steeper: 0.02 becomes 1 and -0.04 becomes
    // -2, while time 25 becomes 0.5.
    EXPECT_FLOAT_EQ(read.inSlope, 1.0f);
    EXPECT_FLOAT_EQ(read.outSlope, -2.0f);
    EXPECT_EQ(m_Source->GetReverbZoneMixCurve().GetKey(0).time, 25.0f) << "left as read";
    EXPECT_EQ(m_Source->GetMaxDistance(), 50.0f);
}

// Version 3: a source of the older layout without the spatial blend curve.
struct StoredSourceVersion3
{
    float volume = 0.5f;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(volume, "m_Volume");
    }
};

TEST_F(AudioSourceSettingsTest, OldDataOfA2DClipStays2DAndSendsNothingToReverbZones)
{
    // A clip with untouched settings counts as 2D here.
    AudioClip* flat = CreateObjectFromCode<AudioClip>();
    m_Objects.push_back(flat);
    StoredSourceVersion3 stored;
    SafeReadInto(stored, *m_Source);
    EXPECT_TRUE(m_Source->IsLoadedFromOldVersion());
    // The clip must be in place before CheckConsistency, which picks the blend for old data from
    // it.
    m_Source->SetAudioClip(flat);
    m_Source->CheckConsistency();
    EXPECT_EQ(KeysOf(m_Source->GetSpatialBlendCurve()), (Keys{{0.0f, 0.0f}}));
    EXPECT_EQ(KeysOf(m_Source->GetReverbZoneMixCurve()), (Keys{{0.0f, 0.0f}}));

    AudioClip* spatial = CreateObjectFromCode<AudioClip>();
    m_Objects.push_back(spatial);
    SampleClip::Settings settings;
    settings.legacy3D = true;
    spatial->SetSettings(settings);
    AudioSource* other = CreateObjectFromCode<AudioSource>();
    m_Objects.push_back(other);
    SafeReadInto(stored, *other);
    other->SetAudioClip(spatial);
    other->CheckConsistency();
    EXPECT_EQ(KeysOf(other->GetSpatialBlendCurve()), (Keys{{0.0f, 1.0f}})) << "a 3D clip keeps its source 3D";

    // The control case: the same 2D clip, but no old data was read, so the empty blend curve gets
    // the usual 3D value.
    AudioSource* current = CreateObjectFromCode<AudioSource>();
    m_Objects.push_back(current);
    current->SetAudioClip(flat);
    current->CheckConsistency();
    EXPECT_EQ(KeysOf(current->GetSpatialBlendCurve()), (Keys{{0.0f, 1.0f}})) << "only old data migrates";
}
} // namespace
