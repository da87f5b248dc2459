#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Host/GIKit/GIDataObjects.h"
#include "Host/GIKit/GeoMemory.h"

namespace
{
class CountingAllocator : public Geo::GeoAllocator
{
public:
    void* AlignedAllocate(size_t size, size_t alignment, const char*, int, const char* text) override
    {
        ++allocations;
        lastText = text;
        // aligned_alloc wants a size that is a multiple of the alignment: with 16, 48 stays 48 and
        // 50 would become 64.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void AlignedFree(void* memory, const char*, int, const char*) override
    {
        ++frees;
        std::free(memory);
    }
    int allocations = 0;
    int frees = 0;
    std::string lastText;
};

std::vector<std::string> s_Logged;
void Record(int type, const char* text)
{
    s_Logged.push_back(std::to_string(type) + ":" + text);
}
} // namespace

TEST(GIKitMemory, AllocationsGoToTheInstalledAllocator)
{
    // Runs before the override, so the default allocator answers with null.
    EXPECT_EQ(GEO_ALIGNED_MALLOC(64, 16, "none installed"), nullptr);
    CountingAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    void* memory = GEO_ALIGNED_MALLOC(48, 16, "block");
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    EXPECT_EQ(allocator.lastText, "block");
    // Neither the empty request nor the null free below gets as far as the allocator, so both
    // counts end at 1.
    EXPECT_EQ(GEO_ALIGNED_MALLOC(0, 16, "empty"), nullptr);
    GEO_ALIGNED_FREE(memory, "block");
    GEO_ALIGNED_FREE(nullptr, "nothing");
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_EQ(allocator.frees, 1);
}

TEST(GIKitMemory, LogReachesTheHandler)
{
    s_Logged.clear();
    Geo::GeoLog(Geo::kGeoLogError, "dropped");
    {
        Seam<Geo::GeoLogServices>::ScopedOverride logSeam(Geo::GeoLogServices{&Record});
        Geo::GeoLog(Geo::kGeoLogError, "kept");
    }
    Geo::GeoLog(Geo::kGeoLogError, "dropped again");
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_EQ(s_Logged[0], "16:kept");
}

TEST(GIKitDataObjects, CoresStartEmpty)
{
    Enlighten::RadSystemCore core;
    // Values other than zero go in first, so the checks show that the init call cleared them.
    core.m_OutputWidth = 5;
    core.m_Blocks[1].m_Length = 3;
    Enlighten::InitRadSystemCore(core);
    EXPECT_EQ(core.m_OutputWidth, 0);
    EXPECT_EQ(core.m_Blocks[1].m_Length, 0);
    EXPECT_EQ(core.m_MainBlock.m_DataStart, nullptr);
    Enlighten::RadProbeSetCore probes;
    probes.m_NumProbes = 9;
    Enlighten::InitRadProbeSetCore(probes);
    EXPECT_EQ(probes.m_NumProbes, 0);
    EXPECT_EQ(alignof(Enlighten::RadProbeSetCore), 16u);
}
