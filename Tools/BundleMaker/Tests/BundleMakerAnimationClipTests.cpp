/*
 * Builds data folders from JSON descriptions of animation clips and checks both what loads back
 * and what is refused. The round trip parses a description, makes the folder, finds the clips by
 * name and samples them at their key times against tables that repeat the described keys. A
 * generic clip is sampled through its compiled constant, where a binding lookup gives each curve's
 * place in the flat output, while a legacy clip is evaluated curve by curve. The refusal cases add
 * one bad clip at a time to a valid description and look at the error text.
 */
#include <string>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/AnimationClipKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// A clip's curves as described: three keys each, sampled at their times.
const char* const kClipCurves = R"([
    {"path": "Hips", "kind": "position", "keys": [[0, 0, 1, 0], [0.5, 1, 2, 3], [1, 2, 0, -1]]},
    {"path": "Hips/Spine", "kind": "rotation", "keys": [[0, 0, 0, 0, 1], [0.5, 0, 0.6, 0, 0.8], [1, 0.6, 0, 0, 0.8]]},
    {"path": "Lamp", "kind": "float", "type": "Light", "attribute": "m_Intensity", "keys": [[0, 1, 0, 0], [0.5, 4, 2, 2], [1, 2, 0, 0]]}])";
// These tables repeat the keys of kClipCurves, so a change to one needs the same change in the
// other. The rotations are unit quaternions (0.6 squared plus 0.8 squared is 1), so normalizing
// them would not move the expected values.
const float kTimes[3] = {0.0f, 0.5f, 1.0f};
const float kPositions[3][3] = {{0, 1, 0}, {1, 2, 3}, {2, 0, -1}};
const float kRotations[3][4] = {{0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}, {0.6f, 0, 0, 0.8f}};
const float kIntensities[3] = {1, 4, 2};

class BundleMakerAnimationClipTest : public BundleMakerTest
{
protected:
    // Tries path IDs 1 to 63 in turn, so a clip stored at 64 or above would be reported as absent.
    // Returns nullptr when no clip has the name, which callers must check before use.
    AnimationClip* LoadClip(const char* name)
    {
        for (int64_t pathID = 1; pathID < 64; ++pathID)
            if (AnimationClip* clip = LoadAt<AnimationClip>("sharedassets0.assets", pathID);
                clip != nullptr && std::string(clip->GetName()) == name)
                return clip;
        return nullptr;
    }

    // Wraps the clips in a description with one scene holding a single empty object. The text goes
    // straight into the assets array, so several clips must already be separated by commas.
    static std::string Description(const std::string& clips)
    {
        return R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "assets": [)" + clips + "]}";
    }
};

// The first value of the compiled binding of the path and attribute, -1
// when the clip has none.
int32_t ValueIndex(AnimationClip& clip, const char* path, uint32_t attribute)
{
    // Bindings hold the path as a CRC32, so the text is hashed the same way before comparing.
    const uint32_t hash = ComputeCrc32(path, std::char_traits<char>::length(path));
    uint32_t first = 0;
    for (const GenericBinding& binding : clip.GetBindingConstant().genericBindings)
    {
        if (binding.path == hash && binding.attribute == attribute)
            return int32_t(first);
        // Bindings differ in width, so the offset grows by value count and not by one. A rotation
        // that follows only a three-value position starts at 3, and the next binding at 7.
        first += gestalo::GetBindingValueCount(binding);
    }
    return -1;
}

// Both clips share the same curves, so the generic and legacy routes are held to the same key
// tables. Wave gives no sample rate, which is why 60 is expected of it below.
TEST_F(BundleMakerAnimationClipTest, GenericAndLegacyClipsLoadBackAndSampleToTheirKeys)
{
    const std::string json = Description(std::string(R"({"kind": "AnimationClip", "name": "Walk", "sampleRate": 30, "wrapMode": 2,
        "events": [{"time": 0.25, "function": "Step", "float": 0.5, "int": 3, "string": "left"}],
        "settings": {"loopTime": true, "keepOriginalPositionY": false, "level": 0.25}, "curves": )") +
                                         kClipCurves + R"(},
        {"kind": "AnimationClip", "name": "Wave", "legacy": true, "curves": )" +
                                         kClipCurves + "}");
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json.c_str(), "clips.json", description, error)) << error;
    Make(description);

    AnimationClip* walk = LoadClip("Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FALSE(walk->GetLegacy());
    EXPECT_EQ(walk->GetSampleRate(), 30.0f);
    EXPECT_EQ(walk->GetWrapMode(), 2);
    ASSERT_EQ(walk->GetEvents().size(), 1u);
    EXPECT_EQ(walk->GetEvents()[0].functionName, "Step");
    EXPECT_EQ(walk->GetEvents()[0].data, "left");
    EXPECT_EQ(walk->GetEvents()[0].intParameter, 3);
    // Exact comparison works here because 0.5, like the 0.25 level below, has an exact float
    // representation.
    EXPECT_EQ(walk->GetEvents()[0].floatParameter, 0.5f);
    const gestalo::ClipMuscleConstant* constant = walk->GetRuntimeMuscleClip();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->m_LoopTime);
    EXPECT_FALSE(constant->m_KeepOriginalPositionY);
    EXPECT_EQ(constant->m_Level, 0.25f);
    const int32_t position = ValueIndex(*walk, "Hips", gestalo::kBindTransformPosition);
    const int32_t rotation = ValueIndex(*walk, "Hips/Spine", gestalo::kBindTransformRotation);
    // A float curve's attribute is matched by the CRC32 of its name; 11 is the length of
    // "m_Intensity".
    const int32_t intensity = ValueIndex(*walk, "Lamp", ComputeCrc32("m_Intensity", 11));
    // A missing binding gives -1, which would index before the output values. These fatal checks
    // also come ahead of the allocations, so a failure here leaves nothing to release.
    ASSERT_GE(position, 0);
    ASSERT_GE(rotation, 0);
    ASSERT_GE(intensity, 0);

    gestalo::memory::HeapAllocator allocator(kMemTempAlloc);
    const gestalo::Clip& clip = *constant->m_Clip;
    gestalo::ClipMemory* memory = gestalo::CreateClipMemory(clip, allocator);
    gestalo::ClipOutput* output = gestalo::CreateClipOutput(clip, allocator);
    for (int k = 0; k < 3; ++k)
    {
        // Each call refills the same output, so the values are checked before the next time is
        // sampled. At a key's own time the curve equals the key, whatever the slopes are.
        gestalo::SampleClip(clip, *memory, kTimes[k], output->values);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(output->values[position + i], kPositions[k][i], 1e-5f) << kTimes[k];
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(output->values[rotation + i], kRotations[k][i], 1e-5f) << kTimes[k];
        EXPECT_NEAR(output->values[intensity], kIntensities[k], 1e-5f) << kTimes[k];
    }
    // Both blocks go back to the allocator that created them, which must still be alive.
    gestalo::DestroyClipOutput(output, allocator);
    gestalo::DestroyClipMemory(memory, allocator);

    // The legacy clip keeps its curves and compiles nothing.
    AnimationClip* wave = LoadClip("Wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->GetLegacy());
    EXPECT_EQ(wave->GetRuntimeMuscleClip(), nullptr);
    EXPECT_EQ(wave->GetSampleRate(), 60.0f);
    ASSERT_EQ(wave->GetPositionCurves().size(), 1u);
    ASSERT_EQ(wave->GetRotationCurves().size(), 1u);
    ASSERT_EQ(wave->GetFloatCurves().size(), 1u);
    EXPECT_EQ(wave->GetFloatCurves()[0].attribute, "m_Intensity");
    EXPECT_EQ(wave->GetFloatCurves()[0].path, "Lamp");
    for (int k = 0; k < 3; ++k)
    {
        const Vector3f p = wave->GetPositionCurves()[0].curve.Evaluate(kTimes[k]);
        EXPECT_NEAR(p.x, kPositions[k][0], 1e-5f);
        EXPECT_NEAR(p.z, kPositions[k][2], 1e-5f);
        const Quaternionf q = wave->GetRotationCurves()[0].curve.Evaluate(kTimes[k]);
        EXPECT_NEAR(q.x, kRotations[k][0], 1e-5f);
        EXPECT_NEAR(q.y, kRotations[k][1], 1e-5f);
        EXPECT_NEAR(wave->GetFloatCurves()[0].curve.Evaluate(kTimes[k]), kIntensities[k], 1e-5f);
    }
    // The given slopes are kept.
    EXPECT_EQ(wave->GetFloatCurves()[0].curve.GetKey(1).inSlope, 2.0f);
}

// Each case must fail for its own reason, and the error must point at the assets entry.
TEST_F(BundleMakerAnimationClipTest, DescriptionsTheClipCannotTakeAreRefusedNamingTheEntry)
{
    struct Case
    {
        const char* parameters;
        // A fragment that must occur somewhere in the error, not the whole message.
        const char* reason;
    };
    const Case cases[] = {
        {R"({"curves": [{"kind": "spin", "keys": [[0, 1]]}]})", R"("curves"[0]: "kind": unknown curve kind "spin")"},
        {R"({"curves": [{"kind": "float", "attribute": "m_Intensity", "type": "Nothing", "keys": [[0, 1]]}]})", R"("Nothing" is none)"},
        {R"({"curves": [{"kind": "float", "type": "Light", "keys": [[0, 1]]}]})", "non-empty string"},
        {R"({"curves": [{"kind": "position", "keys": [[0, 1, 2]]}]})", R"("keys"[0]: [time, 3 values])"},
        {R"({"curves": [{"kind": "scale", "keys": [[1, 1, 1, 1], [0.5, 1, 1, 1]]}]})", "times increase"},
        {R"({"curves": [{"kind": "euler", "type": "Light", "keys": [[0, 1, 1, 1]]}]})", "float curves only"},
        {R"({"events": [{"time": 1}]})", R"("events"[0]: an event needs)"},
        {R"({"settings": {"loop": true}})", R"(unknown member "loop")"},
        {R"({"sampleRate": 0})", "a positive number"},
        {R"({"clips": []})", R"(unknown parameter "clips")"},
    };
    for (const Case& c : cases)
    {
        // A fresh valid description for each case keeps one broken clip from affecting the next,
        // and leaves the added asset as the only bad entry.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        description.assets.push_back({kAnimationClipKind, "Broken", 0, c.parameters, ""});
        std::vector<MadeFile> files;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << c.parameters;
        // Finding the prefix at position 0 means the error starts with the name passed to the
        // call. The index after the bracket is left open, since it depends on how many assets the
        // cube description already has.
        EXPECT_EQ(error.rfind("test: assets[", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
} // namespace
