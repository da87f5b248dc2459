#pragma once

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

// Small avatars and comparisons for the avatar evaluation tests.
namespace gestalo::avatartest
{
// A chain of nodes (each the parent of the next) with the identifiers.
inline Skeleton* MakeNodeChain(memory::RuntimeBaseAllocator& allocator, std::initializer_list<uint32_t> ids)
{
    Skeleton* skeleton = CreateSkeleton(static_cast<uint32_t>(ids.size()), 0, allocator);
    uint32_t i = 0;
    for (uint32_t id : ids)
    {
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        skeleton->m_ID[i] = id;
        ++i;
    }
    return skeleton;
}

inline float4 RotationAbout(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

inline void ExpectVector3Near(const float4& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Same translation, scale and rotation (a rotation up to its sign).
inline void ExpectXformNear(const xform& a, const xform& b, float tolerance = 1e-5f)
{
    ExpectVector3Near(a.t, b.t.x, b.t.y, b.t.z, tolerance);
    const float sign = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.q.x, sign * b.q.x, tolerance);
    EXPECT_NEAR(a.q.y, sign * b.q.y, tolerance);
    EXPECT_NEAR(a.q.z, sign * b.q.z, tolerance);
    EXPECT_NEAR(a.q.w, sign * b.q.w, tolerance);
    ExpectVector3Near(a.s, b.s.x, b.s.y, b.s.z, tolerance);
}

// The same rotation up to its sign.
inline void ExpectSameRotation(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    xform x, y;
    x.q = a;
    y.q = b;
    ExpectXformNear(x, y, tolerance);
}
} // namespace gestalo::avatartest
