/*
 * Checks the store that holds GI systems and probe sets by hash, and the runtime buffers a system
 * record makes for itself. Records are first added as pending under a scene number and can be
 * found only after that scene is committed. The store then owns what they hold, so dropping a
 * duplicate or removing a system must free its buffers. A counting allocator shows this, and its
 * count must be back at zero after each test.
 */
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include <cstring>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/Tests/GITestAllocator.h"

namespace
{
class GIDataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { m_AllocatorSeam.Install(&m_Allocator); }
    void TearDown() override { EXPECT_EQ(m_Allocator.live, 0); }
    // A system record holding one allocated runtime buffer.
    GISystemData System(const Hash128& hash)
    {
        GISystemData record;
        record.hash = hash;
        record.albedoBuffer = GEO_ALIGNED_MALLOC(32, 16, "test");
        return record;
    }
    GITestAllocator m_Allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam;
};
} // namespace

TEST_F(GIDataStoreTest, ADuplicateHashKeepsTheOldRecord)
{
    GIDataStore store;
    // The local copy shares its buffer pointer with the record in the store. It is kept for
    // comparison only and must not be released here.
    GISystemData first = System(Hash128(1, 1));
    store.AddPendingSystem(1, first);
    store.CommitScene(1);
    store.AddPendingSystem(2, System(Hash128(1, 1)));
    store.AddPendingSystem(2, System(Hash128(2, 2)));
    store.CommitScene(2);
    EXPECT_EQ(store.GetSystemCount(), 2u);
    ASSERT_NE(store.FindSystem(Hash128(1, 1)), nullptr);
    // Both records have the same hash, so the buffer pointer is what tells which of them survived.
    EXPECT_EQ(store.FindSystem(Hash128(1, 1))->albedoBuffer, first.albedoBuffer);
    EXPECT_EQ(store.GetKnownSystems().size(), 2u);
    EXPECT_EQ(m_Allocator.live, 2); // the duplicate's buffer went back
    // Removing a system frees its buffer and also takes its hash out of the known systems.
    store.RemoveSystem(Hash128(1, 1));
    store.RemoveSystem(Hash128(2, 2));
    EXPECT_EQ(store.GetSystemCount(), 0u);
    EXPECT_TRUE(store.GetKnownSystems().empty());
}

TEST_F(GIDataStoreTest, CommittingAnotherSceneLeavesThePendingRecords)
{
    GIDataStore store;
    GIProbeSetData probes;
    probes.hash = Hash128(5, 5);
    store.AddPendingProbeSet(3, probes);
    // Scene 4 has nothing pending, and committing it must not touch what waits under scene 3.
    store.CommitScene(4);
    EXPECT_EQ(store.FindProbeSet(Hash128(5, 5)), nullptr);
    store.CommitScene(3);
    EXPECT_NE(store.FindProbeSet(Hash128(5, 5)), nullptr);
    // The first commit used up the pending records, so repeating it adds nothing.
    store.CommitScene(3);
    EXPECT_EQ(store.GetProbeSetCount(), 1u);
}

TEST_F(GIDataStoreTest, SystemsNotWantedAreRemoved)
{
    GIDataStore store;
    for (uint64_t i = 1; i <= 3; ++i)
        store.AddPendingSystem(1, System(Hash128(i, 0)));
    store.CommitScene(1);
    Hash128SortedSet wanted;
    wanted.Append(Hash128(2, 0));
    // A wanted hash that the store does not hold is ignored. Systems 1 and 3 are removed, which
    // makes the 2 expected below.
    wanted.Append(Hash128(9, 0));
    EXPECT_EQ(store.RemoveSystemsNotIn(wanted), 2u);
    EXPECT_EQ(store.GetSystemCount(), 1u);
    EXPECT_NE(store.FindSystem(Hash128(2, 0)), nullptr);
    EXPECT_EQ(store.RemoveSystemsNotIn(wanted), 0u);
    store.RemoveSystem(Hash128(2, 0));
}

namespace
{
// A system with the three objects the runtime buffers are made from: an
// 8 x 6 output, a workspace whose main block names that size and albedo
// material data with a 32-byte main block.
struct BufferedSystem
{
    BufferedSystem()
    {
        Enlighten::InitRadSystemCore(core);
        core.m_OutputWidth = 8;
        core.m_OutputHeight = 6;
        std::memcpy(workspaceSize, size, sizeof(size));
        workspace.m_MainBlock.m_DataStart = workspaceSize;
        workspace.m_MainBlock.m_Length = sizeof(workspaceSize);
        material.m_MainBlock.m_DataStart = materialBytes;
        material.m_MainBlock.m_Length = sizeof(materialBytes);
        record.radSystemCore = &core;
        record.inputWorkspace = &workspace;
        record.clusterAlbedoWorkspaceMaterialData = &material;
    }
    const int32_t size[2] = {8, 6};
    alignas(16) int32_t workspaceSize[2] = {};
    alignas(16) uint8_t materialBytes[32] = {};
    Enlighten::RadSystemCore core{};
    Enlighten::InputWorkspace workspace{};
    Enlighten::ClusterAlbedoWorkspaceMaterialData material{};
    GISystemData record;
};
} // namespace

TEST_F(GIDataStoreTest, RuntimeBuffersAreMadeOnFirstUseFromTheSystemsObjects)
{
    GISystemData empty;
    // Without a core, workspace or material there is nothing to take sizes from. The getters
    // answer null and allocate nothing, and the size comes back as -1 by -1.
    EXPECT_EQ(empty.GetAlbedoTextureData(), nullptr);
    EXPECT_EQ(empty.GetEmissiveBuffer(), nullptr);
    EXPECT_EQ(m_Allocator.live, 0);
    int32_t width = 0, height = 0;
    EXPECT_FALSE(empty.GetAlbedoSize(width, height));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);

    BufferedSystem system;
    GISystemData& record = system.record;
    ASSERT_TRUE(record.GetAlbedoSize(width, height));
    // Half of the 8 x 6 output in each direction.
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    void* texture = record.GetAlbedoTextureData();
    ASSERT_NE(texture, nullptr);
    // One getter makes the whole set of five: the albedo and emissive buffers, their two textures
    // and the dynamic material workspace.
    EXPECT_EQ(m_Allocator.live, 5);
    // Made once: the other getters hand out what the first one made.
    EXPECT_NE(record.GetEmissiveTextureData(), nullptr);
    EXPECT_NE(record.GetDynamicMaterialWorkspace(), nullptr);
    EXPECT_NE(record.GetAlbedoBuffer(), nullptr);
    EXPECT_NE(record.GetEmissiveBuffer(), nullptr);
    EXPECT_EQ(record.GetAlbedoTextureData(), texture);
    EXPECT_EQ(m_Allocator.live, 5);
    // The size named in the workspace is 8 x 6 = 48 entries. With a 16-byte header that is 16 + 48
    // * 4 = 208 bytes for albedo and 16 + 48 * 8 = 400 for emissive. The material workspace is 16
    // bytes plus the 32 of the main block.
    EXPECT_EQ(Enlighten::CalcAlbedoBufferSize(&system.workspace), 16 + 8 * 6 * 4);
    EXPECT_EQ(Enlighten::CalcEmissiveBufferSize(&system.workspace), 16 + 8 * 6 * 8);
    EXPECT_EQ(Enlighten::CalcDynamicMaterialWorkspaceSize(&system.material), 16 + 32);
    const uint8_t* bytes = static_cast<const uint8_t*>(record.GetEmissiveTextureData());
    // The emissive texture has 4 x 3 texels of 8 bytes, 96 bytes in all, and must start out as
    // zeros.
    EXPECT_TRUE(std::all_of(bytes, bytes + 4 * 3 * 8, [](uint8_t b) { return b == 0; }));

    // Frees the five buffers and sets their pointers to null, so they can be made again. The core,
    // workspace and material are not touched; here they are members of the test object.
    record.ReleaseRadiosityBuffers();
    EXPECT_EQ(m_Allocator.live, 0);
    EXPECT_EQ(record.albedoBuffer, nullptr);

    // A workspace too short for its size makes no buffer and the getters
    // answer null.
    system.workspace.m_MainBlock.m_Length = 4;
    // Four bytes hold only one of the two size values, so the size cannot be read.
    EXPECT_FALSE(record.EnsureRadiosityBuffers());
    EXPECT_EQ(record.GetAlbedoBuffer(), nullptr);
    record.ReleaseRadiosityBuffers();
    EXPECT_EQ(m_Allocator.live, 0);
}

TEST_F(GIDataStoreTest, UnusedSystemsAndProbeSetsAreRemoved)
{
    GIDataStore store;
    store.AddPendingSystem(1, System(Hash128(1, 0)));
    store.AddPendingSystem(1, System(Hash128(2, 0)));
    GIProbeSetData probeSet;
    probeSet.hash = Hash128(3, 0);
    store.AddPendingProbeSet(1, probeSet);
    store.CommitScene(1);
    store.Synchronize();

    struct Manager
    {
        Hash128 used;
    } manager{Hash128(2, 0)};
    // The callback gets the manager back as an untyped pointer and says whether a hash is in use.
    // Only system 2 is, so system 1 goes from both the records and the known systems.
    store.RemoveUnusedSystems([](void* owner, const Hash128& hash) { return static_cast<Manager*>(owner)->used == hash; }, &manager);
    EXPECT_EQ(store.FindSystem(Hash128(1, 0)), nullptr);
    EXPECT_NE(store.FindSystem(Hash128(2, 0)), nullptr);
    EXPECT_EQ(store.GetKnownSystems().Find(Hash128(1, 0)), nullptr);
    // Calling nothing used removes all the probe sets. The owner is null, which is fine here
    // because this callback does not look at it.
    store.RemoveUnusedProbeSets([](void*, const Hash128&) { return false; }, nullptr);
    EXPECT_EQ(store.GetProbeSetCount(), 0u);
    store.RemoveSystem(Hash128(2, 0));
}
