/*
 * Pins down what callers may rely on in memory labels: built-in identifiers and names that must
 * not shift, and run-time labels numbered behind them. Fixed ids are compared through a table,
 * names without a fixed id are searched for over the whole built-in range, and a full scan shows
 * that this range has no holes or duplicates. The last two tests make labels with CreateMemLabel
 * and read them back with GetMemLabelName, first on one thread, then from eight. Their checks use
 * ranges and order, because the exact number of a new label depends on how many were made before
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"

struct FixedLabel
{
    MemLabelId label;
    uint32_t id;
    const char* name;
};

// Spot checks with gaps: an identifier missing from the table, such as 3 or 5, is not tested here.
// Renumbering a listed label breaks the id check, renaming it breaks the string check.
TEST(MemoryLabels, FixedIdsKeepTheirValuesAndNames)
{
    const FixedLabel cases[] = {
        {kMemTempAlloc, 1, "TempAlloc"},
        {kMemTempJobAlloc, 2, "TempJobAlloc"},
        {kMemAsyncReadback, 4, "AsyncReadback"},
        {kMemDefault, 6, "Default"},
        {kMemPermanent, 7, "Permanent"},
        {kMemNewDelete, 9, "NewDelete"},
        {kMemThread, 11, "Thread"},
        {kMemManager, 13, "Manager"},
        {kMemParticles, 19, "Particles"},
        {kMemTexture, 21, "Texture"},
        {kMemShader, 22, "Shader"},
        {kMemGfxDevice, 25, "GfxDevice"},
        {kMemGfxThread, 26, "GfxThread"},
        {kMemAudio, 28, "Audio"},
        {kMemFMOD, 32, "FMOD"},
        {kMemFMODStream, 33, "FMODStream"},
        {kMemFMODSample, 34, "FMODSample"},
        {kMemFMODExtraDSP, 35, "FMODExtraDSP"},
        {kMemPhysics2D, 38, "Physics2D"},
        {kMemSerialization, 39, "Serialization"},
        {kMemBaseObject, 52, "BaseObject"},
        {kMemResource, 53, "Resource"},
        {kMemRenderer, 54, "Renderer"},
        {kMemGpuSkinning, 55, "GpuSkinning"},
        {kMemFile, 56, "File"},
        {kMemProfiler, 59, "Profiler"},
        {kMemGpuSkinningRequests, 63, "GpuSkinningRequests"},
        {kMemString, 69, "String"},
        {kMemDynamicArray, 71, "DynamicArray"},
        {kMemHashMap, 72, "HashMap"},
        {kMemCanvasRenderer, 77, "CanvasRenderer"},
        {kMemSceneManager, 93, "SceneManager"},
        {kMemSceneLoad, 98, "SceneLoad"},
        {kMemImage, 107, "Image"},
        {kMemEditorGui, 110, "EditorGui"},
    };
    for (const FixedLabel& c : cases)
    {
        EXPECT_EQ(c.label.identifier, c.id) << c.name;
        EXPECT_STREQ(GetMemLabelName(c.label), c.name) << c.id;
    }
}

// The identifiers of these names are left open, so each name is looked up by scanning all ids
// below kMemLabelCount. A count of 0 means the name is gone, 2 or more that several labels share
// it.
TEST(MemoryLabels, NamesUsedWithoutAnIdHaveOneEach)
{
    const char* names[] = {"TypeTree",
                           "GarbageCollector",
                           "Mono",
                           "ScriptManager",
                           "Material",
                           "VertexData",
                           "Animation",
                           "Director",
                           "Particles",
                           "Video",
                           "WebCam",
                           "Sprites",
                           "SpriteAtlas",
                           "GI",
                           "Utility",
                           "TextureStreaming",
                           "PoolAlloc",
                           "TempOverflow",
                           "Physics",
                           "Terrain",
                           "Culling",
                           "VR",
                           "UTF16String",
                           "WebRequest",
                           "CrashReporter",
                           "Font",
                           "AssetReference",
                           "Secure",
                           "Geometry",
                           "CloudService",
                           "TextureCache",
                           "LazyScriptCache",
                           "ScriptingNativeRuntime",
                           "Debug"};
    for (const char* name : names)
    {
        int found = 0;
        for (uint32_t id = 0; id < kMemLabelCount; ++id)
            found += strcmp(GetMemLabelName(MemLabelId{static_cast<MemLabelIdentifier>(id)}), name) == 0 ? 1 : 0;
        EXPECT_EQ(found, 1) << name;
    }
}

TEST(MemoryLabels, AllOneHundredFiftyNamesAreDistinctIdentifiers)
{
    std::set<std::string> seen;
    for (uint32_t id = 0; id < kMemLabelCount; ++id)
    {
        const std::string name = GetMemLabelName(MemLabelId{static_cast<MemLabelIdentifier>(id)});
        ASSERT_FALSE(name.empty()) << id;
        // GetMemLabelName answers "Custom" for an identifier without a label, so meeting it here
        // would mean a hole in the built-in range.
        EXPECT_NE(name, "Custom") << id;
        // The cast keeps a negative char from reaching isalnum, whose argument must be
        // representable as unsigned char or be EOF.
        for (char c : name)
            EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << name;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
    }
    EXPECT_EQ(seen.size(), 150u);
}

TEST(MemoryLabels, CustomLabelsAreNumberedAboveTheNamedOnesAndKeepTheirName)
{
    // The first name is built in a local string that is overwritten right after the call, so the
    // later comparison passes only if the label kept its own copy of the text.
    std::string name = "Custom area ";
    name += "Posing";
    const MemLabelId a = CreateMemLabel(name.c_str());
    name = "overwritten";
    const MemLabelId b = CreateMemLabel("Second area");

    EXPECT_GE(a.identifier, 150u);
    EXPECT_LT(a.identifier, 4096u);
    EXPECT_GT(b.identifier, a.identifier);
    EXPECT_STREQ(GetMemLabelName(a), "Custom area Posing");
    EXPECT_STREQ(GetMemLabelName(b), "Second area");
    // 4095 is below the upper bound checked above, but no label was made for it; 100000 lies far
    // beyond that bound. Both get the fallback name.
    EXPECT_STREQ(GetMemLabelName(MemLabelId{static_cast<MemLabelIdentifier>(4095)}), "Custom");
    EXPECT_STREQ(GetMemLabelName(MemLabelId{static_cast<MemLabelIdentifier>(100000)}), "Custom");
}

TEST(MemoryLabels, CustomLabelsMadeOnManyThreadsAreDistinct)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 20;
    // Sized up front so that the threads write to separate elements and need no lock: thread 3
    // with i = 5 writes element 65 and names it "Area 65".
    std::vector<MemLabelId> labels(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&labels, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    labels[t * kPerThread + i] = CreateMemLabel(("Area " + std::to_string(t * kPerThread + i)).c_str());
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::set<uint32_t> ids;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_TRUE(ids.insert(labels[i].identifier).second);
        EXPECT_EQ(std::string(GetMemLabelName(labels[i])), "Area " + std::to_string(i));
    }
}
