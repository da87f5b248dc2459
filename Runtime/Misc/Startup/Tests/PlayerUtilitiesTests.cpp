/*
 * Checks vertex welding, ASCII path lower-casing, counted asset references and their effect on the
 * unused-asset collector. The welding tests pass positions, optional attributes and indices
 * through WeldVertices and read back the compacted arrays and the remap table. The collector test
 * works on the shared object registry, so it saves the hide flags of the objects already there and
 * restores them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Misc/Startup/PlayerUtilities.h"
#include "Runtime/Misc/Startup/Tests/StartupTestSupport.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"

namespace
{
// Only the first value varies, so two results differ at index 0 or not at all.
WeldVertexAttributes MakeAttributes(float first)
{
    WeldVertexAttributes attributes = {{first, 0.5f, 0.25f, 1.0f, 7.0f, 8.0f, 9.0f, 10.0f}};
    return attributes;
}

struct WeldCase
{
    // Added to the first attribute of the third vertex, whose position equals that of the first
    // vertex.
    float attributeDifference;
    bool merged;
};

class WeldVerticesTest : public ::testing::TestWithParam<WeldCase>
{
};

TEST_P(WeldVerticesTest, EqualPositionsMergeWhenAttributesAreClose)
{
    dynamic_array<Vector3f> positions;
    positions.push_back(Vector3f(1.0f, 2.0f, 3.0f));
    positions.push_back(Vector3f(4.0f, 5.0f, 6.0f));
    positions.push_back(Vector3f(1.0f, 2.0f, 3.0f));
    dynamic_array<WeldVertexAttributes> attributes;
    attributes.push_back(MakeAttributes(0.5f));
    attributes.push_back(MakeAttributes(0.5f));
    // The smallest step still survives float rounding: floats just above 0.5 are about 6e-8 apart,
    // so adding 1e-7 stores a difference of about 1.2e-7, not zero.
    attributes.push_back(MakeAttributes(0.5f + GetParam().attributeDifference));
    dynamic_array<uint32_t> indices;
    for (uint32_t index : {0u, 1u, 2u, 2u, 1u, 0u})
        indices.push_back(index);
    dynamic_array<int32_t> remap;

    EXPECT_EQ(WeldVertices(positions, &attributes, indices, remap), GetParam().merged);
    if (GetParam().merged)
    {
        // Vertex 2 folds into vertex 0, so the remap is {0, 1, 0}. Each index is then replaced by
        // its remap entry: {0, 1, 2, 2, 1, 0} becomes {0, 1, 0, 0, 1, 0}.
        EXPECT_EQ(positions.size(), 2u);
        EXPECT_EQ(std::vector<int32_t>(remap.begin(), remap.end()), (std::vector<int32_t>{0, 1, 0}));
        EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 1, 0, 0, 1, 0}));
    }
    else
    {
        // Without a merge the remap is still filled, as the identity.
        EXPECT_EQ(positions.size(), 3u);
        EXPECT_EQ(std::vector<int32_t>(remap.begin(), remap.end()), (std::vector<int32_t>{0, 1, 2}));
    }
    // Attributes are compacted in step with positions, or left alone with them.
    EXPECT_EQ(attributes.size(), positions.size());
}

// The cases place the tolerance for this value between 1e-7 and 1e-5.
INSTANTIATE_TEST_SUITE_P(AttributeDifferences, WeldVerticesTest,
                         ::testing::Values(WeldCase{0.0f, true}, WeldCase{1e-7f, true}, WeldCase{1e-5f, false}));

TEST(WeldVertices, CompactsInOrderWithoutAttributes)
{
    dynamic_array<Vector3f> positions;
    for (float x : {3.0f, 1.0f, 3.0f, 2.0f, 1.0f, -7.5e30f, -7.5e30f})
        positions.push_back(Vector3f(x, -x, x * 2.0f));
    dynamic_array<uint32_t> indices;
    for (uint32_t index : {6u, 5u, 4u, 3u, 2u, 1u, 0u})
        indices.push_back(index);
    dynamic_array<int32_t> remap;

    // With null attributes the positions alone decide. The first occurrences 3, 1, 2 and -7.5e30
    // take the new places 0 to 3 in that order.
    EXPECT_TRUE(WeldVertices(positions, nullptr, indices, remap));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[0].x, 3.0f);
    EXPECT_EQ(positions[1].x, 1.0f);
    EXPECT_EQ(positions[2].x, 2.0f);
    EXPECT_EQ(positions[3].x, -7.5e30f);
    EXPECT_EQ(std::vector<int32_t>(remap.begin(), remap.end()), (std::vector<int32_t>{0, 1, 0, 2, 1, 3, 3}));
    // The old indices run from 6 down to 0, so this is the remap read backwards.
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{3, 3, 1, 2, 0, 1, 0}));

    // Nothing to merge.
    dynamic_array<int32_t> secondRemap;
    EXPECT_FALSE(WeldVertices(positions, nullptr, indices, secondRemap));
    EXPECT_EQ(positions.size(), 4u);
}

TEST(WeldVertices, AttributesTailMustBeBitIdentical)
{
    dynamic_array<Vector3f> positions;
    positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    dynamic_array<WeldVertexAttributes> attributes;
    attributes.push_back(MakeAttributes(0.0f));
    attributes.push_back(MakeAttributes(0.0f));
    // One float step above 10, about 9.5e-7, at the last index is enough to keep two otherwise
    // equal vertices apart.
    attributes[1].values[7] = std::nextafter(attributes[1].values[7], 100.0f);
    dynamic_array<uint32_t> indices;
    dynamic_array<int32_t> remap;
    EXPECT_FALSE(WeldVertices(positions, &attributes, indices, remap));
}

TEST(PlayerUtilities, LowerCasesOnlyAsciiLetters)
{
    // The bytes C3 84 are one non-ASCII letter in UTF-8 and must stay as they are, while the Z
    // after them is still lowered. The path is an array because the call changes it in place.
    char path[] = "Resources/Velto_Builtin_EXTRA\xC3\x84Z";
    ToLowerASCIIPath(path);
    EXPECT_STREQ(path, "resources/velto_builtin_extra\xC3\x84z");
}

TEST(PlayerUtilities, AssetReferencesAreCountedAndFreedAtZero)
{
    AssetReferenceStorage storage;
    storage.Acquire(42);
    storage.Acquire(42);
    storage.Acquire(7);
    EXPECT_EQ(storage.GetEntryCount(), 2u);
    // Neither 0 nor 99 was acquired, and releasing them must not disturb the counts of 42 and 7.
    storage.Release(0);
    storage.Release(99);
    storage.Release(42);
    EXPECT_EQ(storage.GetCount(42), 1);
    storage.Release(42);
    EXPECT_EQ(storage.GetCount(42), 0);
    EXPECT_EQ(storage.GetEntryCount(), 1u);
    // The freed entry is taken again.
    storage.Acquire(5);
    EXPECT_EQ(storage.GetEntryCount(), 2u);
    EXPECT_EQ(storage.GetCount(7), 1);
}
// Counted assets are roots of the unused-asset collector; the resource
// manager survives as a project-wide manager but keeps nothing it lists.
TEST(PlayerUtilities, CountedAssetsSurviveACollectionButAssetsOnlyListedForScriptsDoNot)
{
    EnsureEngineClassesForTests();
    // IDs are kept rather than pointers, so an object that is gone by the end can be detected.
    std::vector<std::pair<InstanceID, HideFlags>> earlier;
    {
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            earlier.push_back({item.value->GetInstanceID(), item.value->GetHideFlags()});
    }
    for (const auto& [id, flags] : earlier)
        InstanceIDToObjectIfLoaded(id)->SetHideFlags(flags | kHideFlagsValue32);

    ResourceManager* resources = CreateObjectFromCode<ResourceManager>(kMemManager);
    TextAsset* listed = CreateObjectFromCode<TextAsset>();
    TextAsset* counted = CreateObjectFromCode<TextAsset>();
    const InstanceID listedID = listed->GetInstanceID();
    const InstanceID countedID = counted->GetInstanceID();
    resources->AddResource("listed", listed);
    {
        // The storage must be alive while the collection runs: its count on countedID is what sets
        // the two text assets apart.
        AssetReferenceStorage storage;
        storage.Acquire(countedID);
        LogCapture quiet;
        CollectUnusedObjects(false, false);
    }
    EXPECT_EQ(GetResourceManager(), resources);
    // Looked up by ID, because the listed pointer must not be used once its object has been
    // collected.
    EXPECT_EQ(InstanceIDToObjectIfLoaded(listedID), nullptr);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(countedID), counted);
    Object::DeleteInstance(counted);
    Object::DeleteInstance(resources);
    for (const auto& [id, flags] : earlier)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            object->SetHideFlags(flags);
}
} // namespace
