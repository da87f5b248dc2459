#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2GrowableStack.h"
#include "Modules/Physics2D/Solver/r2Math.h"

inline constexpr int32_t r2_nullNode = -1;

struct r2TreeNode
{
    bool IsLeaf() const { return child1 == r2_nullNode; }

    r2AABB aabb;
    void* userData;
    // The parent, −1 for the root; while the node is free, the next free node.
    int32_t parent;
    int32_t child1;
    int32_t child2;
    // 0 for a leaf, −1 for a free node.
    int32_t height;
};

// A tree of fat boxes whose leaves are the proxies: insertion picks the
// sibling by a perimeter cost and ancestors are rebalanced by single rotations
// on the way up. A proxy id is the index of its leaf; freed ids are reused
// last freed first.
class r2DynamicTree
{
public:
    static constexpr int32_t kInitialCapacity = 16;

    r2DynamicTree();
    ~r2DynamicTree();
    r2DynamicTree(const r2DynamicTree&) = delete;
    r2DynamicTree& operator=(const r2DynamicTree&) = delete;

    // A leaf whose fat box is the box widened by the margin on every side.
    int32_t CreateProxy(const r2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    // False, changing nothing, while the fat box holds the box; otherwise the
    // leaf gets a new fat box stretched along twice the displacement and is
    // reinserted.
    bool MoveProxy(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement);

    void* GetUserData(int32_t proxyId) const { return m_Nodes[proxyId].userData; }
    const r2AABB& GetFatAABB(int32_t proxyId) const { return m_Nodes[proxyId].aabb; }

    // Calls callback->QueryCallback(proxyId) for every leaf whose fat box
    // overlaps the box, until it answers false.
    template <typename T> void Query(T* callback, const r2AABB& aabb) const;
    // Calls callback->RayCastCallback(input, proxyId) for every leaf the
    // segment may cross: an answer of 0 ends the cast, a positive one becomes
    // the new maximum fraction, a negative one leaves the ray as it is.
    template <typename T> void RayCast(T* callback, const r2RayCastInput& input) const;

    int32_t GetRoot() const { return m_Root; }
    int32_t GetHeight() const { return m_Root == r2_nullNode ? 0 : m_Nodes[m_Root].height; }
    int32_t GetNodeCount() const { return m_NodeCount; }
    int32_t GetNodeCapacity() const { return m_NodeCapacity; }
    const r2TreeNode* GetNodes() const { return m_Nodes; }

private:
    int32_t AllocateNode();
    void FreeNode(int32_t nodeId);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    int32_t Balance(int32_t index);
    void ReplaceChild(int32_t parent, int32_t oldChild, int32_t newChild);

    int32_t m_Root;
    r2TreeNode* m_Nodes;
    int32_t m_NodeCount;
    int32_t m_NodeCapacity;
    int32_t m_FreeList;
};

template <typename T> void r2DynamicTree::Query(T* callback, const r2AABB& aabb) const
{
    r2GrowableStack stack;
    stack.Push(m_Root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == r2_nullNode)
            continue;
        const r2TreeNode* node = m_Nodes + nodeId;
        if (!r2TestOverlap(node->aabb, aabb))
            continue;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return;
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template <typename T> void r2DynamicTree::RayCast(T* callback, const r2RayCastInput& input) const
{
    const r2Vec2 p1 = input.p1;
    const r2Vec2 p2 = input.p2;
    r2Vec2 r = p2 - p1;
    r.Normalize();
    // Separating axis of the segment's line.
    const r2Vec2 v = r2Cross(1.0f, r);
    const r2Vec2 absV = r2Abs(v);

    float maxFraction = input.maxFraction;
    r2AABB segmentAABB;
    {
        const r2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = r2Min(p1, t);
        segmentAABB.upperBound = r2Max(p1, t);
    }

    r2GrowableStack stack;
    stack.Push(m_Root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == r2_nullNode)
            continue;
        const r2TreeNode* node = m_Nodes + nodeId;
        if (!r2TestOverlap(node->aabb, segmentAABB))
            continue;

        const r2Vec2 c = node->aabb.GetCenter();
        const r2Vec2 h = node->aabb.GetExtents();
        const float separation = std::fabs(r2Dot(v, p1 - c)) - r2Dot(absV, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf())
        {
            r2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            const float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                const r2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = r2Min(p1, t);
                segmentAABB.upperBound = r2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
