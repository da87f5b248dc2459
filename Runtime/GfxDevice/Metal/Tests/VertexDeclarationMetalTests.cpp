/*
 * Checks that the declaration cache returns one object per distinct channel layout and the same
 * object when a layout is asked for again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"

namespace
{
TEST(VertexDeclarationMetalTest, EachLayoutGetsOneDeclarationHoldingItsChannels)
{
    VertexChannelsInfo position;
    // Clears every byte, padding included, because the memcmp at the end compares the whole
    // structure.
    std::memset(&position, 0, sizeof(position));
    position.channels[0] = {0, 0, 0, 3};
    VertexChannelsInfo withNormal = position;
    withNormal.channels[1] = {0, 12, 0, 3};

    VertexDeclarationCacheMetal cache;
    VertexDeclaration* a = cache.GetVertexDecl(position);
    VertexDeclaration* b = cache.GetVertexDecl(withNormal);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.GetVertexDecl(position), a);
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_NE(dynamic_cast<VertexDeclarationMetal*>(b), nullptr);
    EXPECT_EQ(std::memcmp(&b->GetChannels(), &withNormal, sizeof(withNormal)), 0);
}
} // namespace
