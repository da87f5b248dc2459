#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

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
    // The other slots are left as they are: a matrix is not cleared when it
    // is made, and the constructor writes slot 0 and the depth only. What such
    // a slot then holds is indeterminate, so it is not read: bytes written to
    // the storage before the constructor runs are dead to the optimiser, which
    // drops them in an optimised build.
    static_assert(std::is_trivially_default_constructible_v<Matrix4x4f>);
    MatrixStack stack;
    EXPECT_EQ(stack.depth, 1);
    EXPECT_EQ(std::memcmp(&stack.GetTop(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);

    GraphicsMatrixStacks& stacks = GetGraphicsMatrixStacks();
    for (const MatrixStack* made : {&stacks.first, &stacks.second, &stacks.third, &stacks.array[0], &stacks.array[5]})
    {
        EXPECT_EQ(made->depth, 1);
        EXPECT_EQ(std::memcmp(&made->GetTop(), &Matrix4x4f::identity, sizeof(Matrix4x4f)), 0);
    }
}
} // namespace
