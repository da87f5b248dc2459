#pragma once

#include <algorithm>
#include <cstdint>

#include "Modules/Physics2D/Solver/r2DynamicTree.h"
#include "Runtime/Utilities/dynamic_array.h"

class r2Fixture;
struct r2FixtureProxy;

// Two proxy ids, the smaller first.
struct r2Pair
{
    int32_t proxyIdA;
    int32_t proxyIdB;
};

// Ascending by the first id, then by the second.
inline bool r2PairLessThan(const r2Pair& a, const r2Pair& b)
{
    if (a.proxyIdA < b.proxyIdA)
        return true;
    if (a.proxyIdA == b.proxyIdA)
        return a.proxyIdB < b.proxyIdB;
    return false;
}

// A box query of the world: ReportFixture answers whether the query goes on.
class r2QueryCallback
{
public:
    virtual ~r2QueryCallback() {}
    virtual bool ReportFixture(r2Fixture* fixture) = 0;
};

// The same, handed the proxy itself, so that the caller learns the child.
class r2QueryProxyCallback
{
public:
    virtual ~r2QueryProxyCallback() {}
    virtual bool ReportProxy(r2FixtureProxy* proxy) = 0;
};

// A ray cast of the world: ReportFixture answers the new maximum fraction (0
// ends the cast, a negative value ignores the fixture, the fraction given
// keeps only nearer hits, 1 keeps the whole ray).
class r2RayCastCallback
{
public:
    virtual ~r2RayCastCallback() {}
    virtual float ReportFixture(r2Fixture* fixture, const r2Vec2& point, const r2Vec2& normal, float fraction) = 0;
};

// One fat box per fixture child in a dynamic tree; the proxies that moved
// since the last pair update give the sorted, de-duplicated candidate pairs.
class r2BroadPhase
{
public:
    r2BroadPhase();
    r2BroadPhase(const r2BroadPhase&) = delete;
    r2BroadPhase& operator=(const r2BroadPhase&) = delete;

    // The new proxy is looked at in the next pair update.
    int32_t CreateProxy(const r2AABB& aabb, void* userData);
    // Its move-buffer entries go with it.
    void DestroyProxy(int32_t proxyId);
    // Buffers the proxy only when the tree rebuilt its fat box.
    void MoveProxy(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement);
    // Looks for the proxy's pairs again at the next pair update.
    void TouchProxy(int32_t proxyId);
    // Forgets every buffered move, so the next pair update finds nothing.
    void ClearMoveBuffer() { m_MoveBuffer.clear(); }

    const r2AABB& GetFatAABB(int32_t proxyId) const { return m_Tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_Tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const
    {
        return r2TestOverlap(m_Tree.GetFatAABB(proxyIdA), m_Tree.GetFatAABB(proxyIdB));
    }
    int32_t GetProxyCount() const { return m_ProxyCount; }
    int32_t GetTreeHeight() const { return m_Tree.GetHeight(); }
    const r2DynamicTree& GetTree() const { return m_Tree; }
    const dynamic_array<int32_t>& GetMoveBuffer() const { return m_MoveBuffer; }

    // Hands each distinct new pair's user data to callback->AddPair(A, B),
    // the smaller proxy id's first, and empties the move buffer.
    template <typename T> void UpdatePairs(T* callback);
    template <typename T> void Query(T* callback, const r2AABB& aabb) const { m_Tree.Query(callback, aabb); }
    template <typename T> void RayCast(T* callback, const r2RayCastInput& input) const { m_Tree.RayCast(callback, input); }

    // The tree's per-leaf answer during a pair update.
    bool QueryCallback(int32_t proxyId);

private:
    void BufferMove(int32_t proxyId) { m_MoveBuffer.push_back(proxyId); }
    void UnBufferMove(int32_t proxyId);

    r2DynamicTree m_Tree;
    dynamic_array<r2Pair> m_PairBuffer;
    dynamic_array<int32_t> m_MoveBuffer;
    int32_t m_QueryProxyId;
    int32_t m_ProxyCount;
};

template <typename T> void r2BroadPhase::UpdatePairs(T* callback)
{
    m_PairBuffer.clear();
    for (size_t i = 0; i < m_MoveBuffer.size(); ++i)
    {
        m_QueryProxyId = m_MoveBuffer[i];
        m_Tree.Query(this, m_Tree.GetFatAABB(m_QueryProxyId));
    }
    m_MoveBuffer.clear();

    std::sort(m_PairBuffer.begin(), m_PairBuffer.end(), r2PairLessThan);

    size_t i = 0;
    const size_t count = m_PairBuffer.size();
    while (i < count)
    {
        const r2Pair primary = m_PairBuffer[i];
        callback->AddPair(m_Tree.GetUserData(primary.proxyIdA), m_Tree.GetUserData(primary.proxyIdB));
        ++i;
        while (i < count && m_PairBuffer[i].proxyIdA == primary.proxyIdA && m_PairBuffer[i].proxyIdB == primary.proxyIdB)
            ++i;
    }
}
