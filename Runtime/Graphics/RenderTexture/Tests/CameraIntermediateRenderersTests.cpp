#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"

namespace
{
// Writes its number into the shared journal when destroyed.
class JournalRenderer final : public IIntermediateRenderer
{
public:
    JournalRenderer(int number, std::vector<int>& journal) : m_Number(number), m_Journal(journal) {}
    void Destroy() override { m_Journal.push_back(m_Number); }

private:
    int m_Number;
    std::vector<int>& m_Journal;
};
} // namespace

TEST(CameraIntermediateRenderers, ListsAreClearedFromAnIndexRemovedAndMadeAfresh)
{
    std::vector<int> destroyed;
    std::vector<JournalRenderer> renderers;
    for (int i = 0; i < 4; ++i)
        renderers.emplace_back(i, destroyed);
    CameraIntermediateRenderers registry;
    EXPECT_NE(registry.GetPoolIndex(), 0u);

    // An id without a list: nothing happens and no list is made.
    registry.ClearFrom(7, 0);
    EXPECT_EQ(registry.GetListCount(), 0u);

    IntermediateRendererList& list = registry.GetOrCreate(7);
    EXPECT_EQ(&registry.GetOrCreate(7), &list);
    for (JournalRenderer& renderer : renderers)
        list.Add(&renderer, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    registry.ClearFrom(7, 2);
    EXPECT_EQ(destroyed, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.bounds.size(), 2u);

    registry.GetOrCreate(9).Add(&renderers[3], AABB());
    registry.ClearAll();
    std::vector<int> cleared(destroyed.begin() + 2, destroyed.end());
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(registry.GetListCount(), 2u);

    list.Add(&renderers[1], AABB());
    registry.Remove(7);
    EXPECT_EQ(destroyed.back(), 1);
    EXPECT_EQ(registry.GetListCount(), 1u);
    EXPECT_EQ(registry.GetOrCreate(7).size(), 0u);
    registry.Remove(12345);
}

TEST(CameraIntermediateRenderers, TheProcessRegistryExists)
{
    ASSERT_NE(GetCameraIntermediateRenderers(), nullptr);
    EXPECT_EQ(GetCameraIntermediateRenderers(), GetCameraIntermediateRenderers());
}
