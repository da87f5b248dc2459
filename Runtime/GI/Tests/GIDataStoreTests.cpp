#include <cstdlib>
#include <gtest/gtest.h>

#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/Tests/GITestAllocator.h"

namespace
{
class GIDataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { m_AllocatorSeam.Install(&m_Allocator); }
    void TearDown() override
    {
        EXPECT_EQ(m_Allocator.live, 0);
    }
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
    GISystemData first = System(Hash128(1, 1));
    store.AddPendingSystem(1, first);
    store.CommitScene(1);
    store.AddPendingSystem(2, System(Hash128(1, 1)));
    store.AddPendingSystem(2, System(Hash128(2, 2)));
    store.CommitScene(2);
    EXPECT_EQ(store.GetSystemCount(), 2u);
    ASSERT_NE(store.FindSystem(Hash128(1, 1)), nullptr);
    EXPECT_EQ(store.FindSystem(Hash128(1, 1))->albedoBuffer, first.albedoBuffer);
    EXPECT_EQ(store.GetKnownSystems().size(), 2u);
    EXPECT_EQ(m_Allocator.live, 2); // the duplicate's buffer went back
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
    store.CommitScene(4);
    EXPECT_EQ(store.FindProbeSet(Hash128(5, 5)), nullptr);
    store.CommitScene(3);
    EXPECT_NE(store.FindProbeSet(Hash128(5, 5)), nullptr);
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
    wanted.Append(Hash128(9, 0));
    EXPECT_EQ(store.RemoveSystemsNotIn(wanted), 2u);
    EXPECT_EQ(store.GetSystemCount(), 1u);
    EXPECT_NE(store.FindSystem(Hash128(2, 0)), nullptr);
    EXPECT_EQ(store.RemoveSystemsNotIn(wanted), 0u);
    store.RemoveSystem(Hash128(2, 0));
}
