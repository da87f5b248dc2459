/*
 * Checks how the registry of per-camera renderer lists owns its renderers. Test renderers write
 * their number into a journal when destroyed, so the tests can tell which ones went and when,
 * while the list counts show what stayed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"

namespace
{
// Writes its number into the shared journal when destroyed.
class JournalRenderer final : public BaseRenderer
{
public:
    JournalRenderer(int number, std::vector<int>& journal) : BaseRenderer(kRendererIntermediate), m_Number(number), m_Journal(journal)
    {
        GetTransformInfo().worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    }
    ~JournalRenderer() override { m_Journal.push_back(m_Number); }
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 1; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }

private:
    int m_Number;
    std::vector<int>& m_Journal;
};
} // namespace

TEST(CameraIntermediateRenderers, ListsAreClearedFromAnIndexRemovedAndMadeAfresh)
{
    // Declared before the registry, so it is destroyed after it and renderers still held at that
    // point can write to it.
    std::vector<int> destroyed;
    CameraIntermediateRenderers registry;
    EXPECT_NE(registry.GetPoolIndex(), 0u);

    // An id without a list: nothing happens and no list is made.
    registry.ClearFrom(7, 0);
    EXPECT_EQ(registry.GetListCount(), 0u);

    IntermediateRenderers& list = registry.GetOrCreate(7);
    // Asking again for the same id has to give the same list, not a second one.
    EXPECT_EQ(&registry.GetOrCreate(7), &list);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(list.Add(new JournalRenderer(i, destroyed), 0));
    registry.ClearFrom(7, 2);
    EXPECT_EQ(destroyed, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.GetCount(), 2u);
    // The bounds of the renderers that stay must survive the cut at index 2.
    EXPECT_EQ(list.GetBounds()[1], AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // Clearing from past the end neither destroys nor grows.
    registry.ClearFrom(7, 5);
    EXPECT_EQ(list.GetCount(), 2u);

    ASSERT_TRUE(registry.GetOrCreate(9).Add(new JournalRenderer(3, destroyed), 0));
    registry.ClearAll();
    // The first two entries are the 2 and 3 from the partial clear. The rest is sorted so that the
    // order in which ClearAll visits the lists does not matter.
    std::vector<int> cleared(destroyed.begin() + 2, destroyed.end());
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, (std::vector<int>{0, 1, 3}));
    // ClearAll empties the lists of ids 7 and 9 but keeps them, so the reference taken earlier can
    // still be used below.
    EXPECT_EQ(registry.GetListCount(), 2u);

    ASSERT_TRUE(list.Add(new JournalRenderer(1, destroyed), 0));
    // Remove destroys the list itself, so from here on the list reference must not be used; the
    // next lookup of id 7 makes an empty one.
    registry.Remove(7);
    EXPECT_EQ(destroyed.back(), 1);
    EXPECT_EQ(registry.GetListCount(), 1u);
    EXPECT_EQ(registry.GetOrCreate(7).GetCount(), 0u);
    // Removing an id without a list has to be harmless.
    registry.Remove(12345);
}

TEST(CameraIntermediateRenderers, TheProcessRegistryExists)
{
    ASSERT_NE(GetCameraIntermediateRenderers(), nullptr);
    EXPECT_EQ(GetCameraIntermediateRenderers(), GetCameraIntermediateRenderers());
}
