/*
 * Checks that the declaration cache makes one declaration per distinct layout on its map path and
 * its lock-free path, and that a declaration derives its stream flags from its channels. A
 * counting subclass records creations and destructions, and Layout builds the keys.
 */
#include <atomic>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
// Counts what it makes and frees.
class CountingDeclarationCache final : public VertexDeclarationCache
{
public:
    explicit CountingDeclarationCache(int threadingMode) : VertexDeclarationCache(threadingMode) {}
    // Has to happen here: in the base destructor the override of DestroyVertexDecl would already
    // be gone.
    ~CountingDeclarationCache() override { Clear(); }

    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};

protected:
    VertexDeclaration* CreateVertexDecl(const VertexChannelsInfo& channels) override
    {
        ++created;
        return new VertexDeclaration(channels);
    }
    void DestroyVertexDecl(VertexDeclaration* declaration) override
    {
        ++destroyed;
        delete declaration;
    }
};

// Builds a key with channel 0 in stream 0 and, unless secondStream is negative, channel 4 in that
// stream. The whole struct is zeroed first because layouts are compared as raw bytes.
VertexChannelsInfo Layout(uint8_t positionOffset, int secondStream)
{
    VertexChannelsInfo channels;
    std::memset(&channels, 0, sizeof(channels));
    channels.channels[0] = {0, positionOffset, 0, 3};
    if (secondStream >= 0)
        channels.channels[4] = {static_cast<uint8_t>(secondStream), 0, 0, 2};
    return channels;
}

TEST(VertexDeclarationCacheTest, OneDeclarationPerLayoutOnBothPaths)
{
    // Modes 0 and 1 take the ordered map; 2 and 5 are the two ends of the lock-free range.
    for (const int mode : {0, 1, 2, 5})
    {
        SCOPED_TRACE(mode);
        CountingDeclarationCache cache(mode);
        EXPECT_EQ(mode >= 2, cache.UsesLockFreePath());
        VertexDeclaration* a = cache.GetVertexDecl(Layout(0, -1));
        EXPECT_EQ(a, cache.GetVertexDecl(Layout(0, -1)));
        VertexDeclaration* b = cache.GetVertexDecl(Layout(4, -1)); // one offset differs
        EXPECT_NE(a, b);
        EXPECT_EQ(2, cache.created.load());
        EXPECT_EQ(2u, cache.Count());
        cache.Clear();
        EXPECT_EQ(2, cache.destroyed.load());
        EXPECT_EQ(0u, cache.Count());
        EXPECT_NE(nullptr, cache.GetVertexDecl(Layout(0, -1))); // made again after a clear
        EXPECT_EQ(3, cache.created.load());
    }
}

TEST(VertexDeclarationCacheTest, StreamFlagsFollowThePresentChannels)
{
    const VertexDeclaration declaration(Layout(0, 2));
    // Channel 0 names stream 0 and channel 4 names stream 2.
    const bool expected[4] = {true, false, true, false};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(expected[s], declaration.IsStreamUsed(s)) << s;
    // Zeroed channels also name stream 0, yet they count as absent and must not mark it.
    VertexChannelsInfo none;
    std::memset(&none, 0, sizeof(none));
    const VertexDeclaration empty(none);
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(empty.IsStreamUsed(s));
}
} // namespace
