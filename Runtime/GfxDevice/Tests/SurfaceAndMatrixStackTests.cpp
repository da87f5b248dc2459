#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/RenderSurface.h"

namespace
{
TEST(RenderSurfaceProxy, ResolvesToTheBackingSurfaceOfAProxyOnly)
{
    RenderSurfaceBase backing{};
    // A plain surface is itself even in a record that has a backing field.
    ProxyRenderSurface plain{};
    plain.backingSurface = &backing;
    ProxyRenderSurface proxy{};
    proxy.isProxy = true;
    proxy.backingSurface = &backing;
    ProxyRenderSurface emptyProxy{};
    emptyProxy.isProxy = true;
    EXPECT_EQ(ResolveRenderSurfaceProxy(nullptr), nullptr);
    EXPECT_EQ(ResolveRenderSurfaceProxy(&plain), &plain);
    EXPECT_EQ(ResolveRenderSurfaceProxy(&proxy), &backing);
    EXPECT_EQ(ResolveRenderSurfaceProxy(&emptyProxy), nullptr);
}

TEST(MatrixStack, StartsOneDeepWithIdentityAndLeavesTheOtherSlots)
{
    alignas(MatrixStack) unsigned char memory[sizeof(MatrixStack)];
    std::memset(memory, 0x5A, sizeof(memory));
    MatrixStack* stack = new (memory) MatrixStack();
    EXPECT_EQ(stack->depth, 1);
    EXPECT_EQ(std::memcmp(&stack->GetTop(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    unsigned char untouched[sizeof(Matrix4x4f)];
    std::memset(untouched, 0x5A, sizeof(untouched));
    EXPECT_EQ(std::memcmp(&stack->slots[1], untouched, sizeof(untouched)), 0);
    EXPECT_EQ(std::memcmp(&stack->slots[15], untouched, sizeof(untouched)), 0);

    GraphicsMatrixStacks& stacks = GetGraphicsMatrixStacks();
    for (const MatrixStack* made : {&stacks.first, &stacks.second, &stacks.third, &stacks.array[0], &stacks.array[5]})
    {
        EXPECT_EQ(made->depth, 1);
        EXPECT_EQ(std::memcmp(&made->GetTop(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    }
}
} // namespace
