#include "Modules/Physics2D/Solver/r2DynamicTree.h"

#include <algorithm>
#include <cstring>

#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
void ChainFreeNodes(r2TreeNode* nodes, int32_t first, int32_t capacity)
{
    for (int32_t i = first; i < capacity - 1; ++i)
    {
        nodes[i].parent = i + 1;
        nodes[i].height = -1;
    }
    nodes[capacity - 1].parent = r2_nullNode;
    nodes[capacity - 1].height = -1;
}

r2AABB Union(const r2AABB& a, const r2AABB& b)
{
    r2AABB combined;
    combined.Combine(a, b);
    return combined;
}
} // namespace

r2DynamicTree::r2DynamicTree() : m_Root(r2_nullNode), m_NodeCount(0), m_NodeCapacity(kInitialCapacity), m_FreeList(0)
{
    m_Nodes = static_cast<r2TreeNode*>(r2Alloc(size_t(m_NodeCapacity) * sizeof(r2TreeNode), kMemPhysics2D));
    std::memset(static_cast<void*>(m_Nodes), 0, size_t(m_NodeCapacity) * sizeof(r2TreeNode));
    ChainFreeNodes(m_Nodes, 0, m_NodeCapacity);
}

r2DynamicTree::~r2DynamicTree()
{
    r2Free(m_Nodes, kMemPhysics2D);
}

int32_t r2DynamicTree::AllocateNode()
{
    if (m_FreeList == r2_nullNode)
    {
        r2TreeNode* oldNodes = m_Nodes;
        const int32_t oldCapacity = m_NodeCapacity;
        m_NodeCapacity *= 2;
        m_Nodes = static_cast<r2TreeNode*>(r2Alloc(size_t(m_NodeCapacity) * sizeof(r2TreeNode), kMemPhysics2D));
        std::memcpy(static_cast<void*>(m_Nodes), oldNodes, size_t(oldCapacity) * sizeof(r2TreeNode));
        std::memset(static_cast<void*>(m_Nodes + oldCapacity), 0, size_t(m_NodeCapacity - oldCapacity) * sizeof(r2TreeNode));
        r2Free(oldNodes, kMemPhysics2D);
        ChainFreeNodes(m_Nodes, oldCapacity, m_NodeCapacity);
        m_FreeList = oldCapacity;
    }

    const int32_t nodeId = m_FreeList;
    r2TreeNode& node = m_Nodes[nodeId];
    m_FreeList = node.parent;
    node.parent = r2_nullNode;
    node.child1 = r2_nullNode;
    node.child2 = r2_nullNode;
    node.height = 0;
    node.userData = nullptr;
    ++m_NodeCount;
    return nodeId;
}

void r2DynamicTree::FreeNode(int32_t nodeId)
{
    m_Nodes[nodeId].parent = m_FreeList;
    m_Nodes[nodeId].height = -1;
    m_FreeList = nodeId;
    --m_NodeCount;
}

int32_t r2DynamicTree::CreateProxy(const r2AABB& aabb, void* userData)
{
    const int32_t proxyId = AllocateNode();
    const r2Vec2 r(r2::aabbExtension, r2::aabbExtension);
    r2TreeNode& node = m_Nodes[proxyId];
    node.aabb.lowerBound = aabb.lowerBound - r;
    node.aabb.upperBound = aabb.upperBound + r;
    node.userData = userData;
    node.height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void r2DynamicTree::DestroyProxy(int32_t proxyId)
{
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool r2DynamicTree::MoveProxy(int32_t proxyId, const r2AABB& aabb, const r2Vec2& displacement)
{
    if (m_Nodes[proxyId].aabb.Contains(aabb))
        return false;

    RemoveLeaf(proxyId);

    const r2Vec2 r(r2::aabbExtension, r2::aabbExtension);
    r2AABB fat;
    fat.lowerBound = aabb.lowerBound - r;
    fat.upperBound = aabb.upperBound + r;
    const r2Vec2 d = r2::aabbMultiplier * displacement;
    if (d.x < 0.0f)
        fat.lowerBound.x += d.x;
    else
        fat.upperBound.x += d.x;
    if (d.y < 0.0f)
        fat.lowerBound.y += d.y;
    else
        fat.upperBound.y += d.y;
    m_Nodes[proxyId].aabb = fat;

    InsertLeaf(proxyId);
    return true;
}

void r2DynamicTree::ReplaceChild(int32_t parent, int32_t oldChild, int32_t newChild)
{
    if (parent == r2_nullNode)
    {
        m_Root = newChild;
        return;
    }
    if (m_Nodes[parent].child1 == oldChild)
        m_Nodes[parent].child1 = newChild;
    else
        m_Nodes[parent].child2 = newChild;
}

void r2DynamicTree::InsertLeaf(int32_t leaf)
{
    if (m_Root == r2_nullNode)
    {
        m_Root = leaf;
        m_Nodes[leaf].parent = r2_nullNode;
        return;
    }

    // The sibling: descend while going down is cheaper than pairing here.
    const r2AABB leafAABB = m_Nodes[leaf].aabb;
    int32_t index = m_Root;
    while (!m_Nodes[index].IsLeaf())
    {
        const int32_t child1 = m_Nodes[index].child1;
        const int32_t child2 = m_Nodes[index].child2;

        const float area = m_Nodes[index].aabb.GetPerimeter();
        const float combinedArea = Union(m_Nodes[index].aabb, leafAABB).GetPerimeter();
        const float cost = 2.0f * combinedArea;
        const float inheritanceCost = 2.0f * (combinedArea - area);

        auto descendCost = [&](int32_t child)
        {
            const float perimeter = Union(leafAABB, m_Nodes[child].aabb).GetPerimeter();
            if (m_Nodes[child].IsLeaf())
                return perimeter + inheritanceCost;
            return perimeter - m_Nodes[child].aabb.GetPerimeter() + inheritanceCost;
        };
        const float cost1 = descendCost(child1);
        const float cost2 = descendCost(child2);

        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }
    const int32_t sibling = index;

    // A new inner node takes the sibling's place. AllocateNode may move the
    // pool, so no node reference is held across it.
    const int32_t oldParent = m_Nodes[sibling].parent;
    const int32_t newParent = AllocateNode();
    r2TreeNode& inner = m_Nodes[newParent];
    inner.parent = oldParent;
    inner.userData = nullptr;
    inner.aabb = Union(leafAABB, m_Nodes[sibling].aabb);
    inner.height = m_Nodes[sibling].height + 1;
    inner.child1 = sibling;
    inner.child2 = leaf;
    ReplaceChild(oldParent, sibling, newParent);
    m_Nodes[sibling].parent = newParent;
    m_Nodes[leaf].parent = newParent;

    index = oldParent;
    while (index != r2_nullNode)
    {
        index = Balance(index);
        r2TreeNode& node = m_Nodes[index];
        node.height = 1 + std::max(m_Nodes[node.child1].height, m_Nodes[node.child2].height);
        node.aabb = Union(m_Nodes[node.child1].aabb, m_Nodes[node.child2].aabb);
        index = node.parent;
    }
}

void r2DynamicTree::RemoveLeaf(int32_t leaf)
{
    if (leaf == m_Root)
    {
        m_Root = r2_nullNode;
        return;
    }

    const int32_t parent = m_Nodes[leaf].parent;
    const int32_t grandParent = m_Nodes[parent].parent;
    const int32_t sibling = m_Nodes[parent].child1 == leaf ? m_Nodes[parent].child2 : m_Nodes[parent].child1;

    ReplaceChild(grandParent, parent, sibling);
    m_Nodes[sibling].parent = grandParent;
    FreeNode(parent);

    int32_t index = grandParent;
    while (index != r2_nullNode)
    {
        index = Balance(index);
        r2TreeNode& node = m_Nodes[index];
        node.aabb = Union(m_Nodes[node.child1].aabb, m_Nodes[node.child2].aabb);
        node.height = 1 + std::max(m_Nodes[node.child1].height, m_Nodes[node.child2].height);
        index = node.parent;
    }
}

// Rotates the taller child of A up when the children's heights differ by more
// than one; answers the node now at A's place.
int32_t r2DynamicTree::Balance(int32_t iA)
{
    r2TreeNode* A = m_Nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;

    const int32_t iB = A->child1;
    const int32_t iC = A->child2;
    r2TreeNode* B = m_Nodes + iB;
    r2TreeNode* C = m_Nodes + iC;
    const int32_t balance = C->height - B->height;

    if (balance > 1)
    {
        const int32_t iF = C->child1;
        const int32_t iG = C->child2;
        r2TreeNode* F = m_Nodes + iF;
        r2TreeNode* G = m_Nodes + iG;

        C->child1 = iA;
        C->parent = A->parent;
        A->parent = iC;
        ReplaceChild(C->parent, iA, iC);

        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            A->aabb = Union(B->aabb, G->aabb);
            C->aabb = Union(A->aabb, F->aabb);
            A->height = 1 + std::max(B->height, G->height);
            C->height = 1 + std::max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb = Union(B->aabb, F->aabb);
            C->aabb = Union(A->aabb, G->aabb);
            A->height = 1 + std::max(B->height, F->height);
            C->height = 1 + std::max(A->height, G->height);
        }
        return iC;
    }

    if (balance < -1)
    {
        const int32_t iD = B->child1;
        const int32_t iE = B->child2;
        r2TreeNode* D = m_Nodes + iD;
        r2TreeNode* E = m_Nodes + iE;

        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;
        ReplaceChild(B->parent, iA, iB);

        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb = Union(C->aabb, E->aabb);
            B->aabb = Union(A->aabb, D->aabb);
            A->height = 1 + std::max(C->height, E->height);
            B->height = 1 + std::max(A->height, D->height);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb = Union(C->aabb, D->aabb);
            B->aabb = Union(A->aabb, E->aabb);
            A->height = 1 + std::max(C->height, D->height);
            B->height = 1 + std::max(A->height, E->height);
        }
        return iB;
    }

    return iA;
}
