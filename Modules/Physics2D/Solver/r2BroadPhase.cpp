/*
 * Keeps a dynamic tree of proxies and a buffer of ids whose pairs the next update must look for.
 * New, touched and re-boxed proxies enter the buffer, and destruction purges it. QueryCallback
 * then records each overlap the tree reports.
 */
#include "Modules/Physics2D/Solver/r2BroadPhase.h"

r2BroadPhase::r2BroadPhase() : m_PairBuffer(kMemPhysics2D), m_MoveBuffer(kMemPhysics2D), m_QueryProxyId(r2_nullNode), m_ProxyCount(0)
{
    m_PairBuffer.reserve(256);
    m_MoveBuffer.reserve(128);
}

int32_t r2BroadPhase::CreateProxy(const r2AABB& aabb, void* userData)
{
    const int32_t proxyId = m_Tree.CreateProxy(aabb, userData);
    ++m_ProxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void r2BroadPhase::DestroyProxy(int32_t proxyId)
{
    // Purged before the node goes, or the next pair update would read the box of a destroyed
    // proxy.
    UnBufferMove(proxyId);
    --m_ProxyCount;
    m_Tree.DestroyProxy(proxyId);
}

void r2BroadPhase::MoveProxy(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement)
{
    if (m_Tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void r2BroadPhase::TouchProxy(int32_t proxyId)
{
    BufferMove(proxyId);
}

void r2BroadPhase::UnBufferMove(int32_t proxyId)
{
    size_t i = 0;
    while (i < m_MoveBuffer.size())
    {
        if (m_MoveBuffer[i] == proxyId)
        {
            // The last entry fills the slot, which is looked at again.
            m_MoveBuffer[i] = m_MoveBuffer.back();
            m_MoveBuffer.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

bool r2BroadPhase::QueryCallback(int32_t proxyId)
{
    if (proxyId == m_QueryProxyId)
        return true;
    r2Pair pair;
    // If 7 and 3 both moved, each query finds the other, and both record (3, 7), which sorting
    // makes adjacent.
    pair.proxyIdA = proxyId < m_QueryProxyId ? proxyId : m_QueryProxyId;
    pair.proxyIdB = proxyId < m_QueryProxyId ? m_QueryProxyId : proxyId;
    m_PairBuffer.push_back(pair);
    return true;
}
