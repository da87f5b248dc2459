#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Utilities/Crc32.h"

// What the tests of an Animator on a figure stand on, shared by their
// fixtures.
namespace animatortest
{
// The animation classes, the director manager and the binding cache; the
// cache is made, and destroyed again, only where no one made it before.
class AnimatorTestWorld
{
public:
    void SetUp()
    {
        EnsureAnimationClassesForTests();
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        if (GetAnimationBindingCache() == nullptr)
        {
            CreateAnimationBindingCache();
            m_OwnsCache = true;
        }
    }
    // After the figure is destroyed and the director's commands flushed.
    void TearDown()
    {
        if (m_OwnsCache)
            DestroyAnimationBindingCache();
        m_OwnsCache = false;
    }

private:
    bool m_OwnsCache = false;
};

// The avatar skeleton of the figures: the root, "Hips" under it and
// "Hips/Spine" under that, then `extra` more nodes (id 0, parent -1) for the
// caller to name.
inline gestalo::Skeleton* MakeHipsSpineSkeleton(gestalo::memory::RuntimeBaseAllocator& allocator, uint32_t extra = 0)
{
    using namespace gestalo;
    const uint32_t count = 3 + extra;
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, count);
    uint32_t ids = 0;
    BlobArrayResize4(skeleton->m_ID, ids, allocator, count);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = ComputeCrc32("Hips", std::strlen("Hips"));
    skeleton->m_ID[2] = ComputeCrc32("Hips/Spine", std::strlen("Hips/Spine"));
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    return skeleton;
}
} // namespace animatortest
