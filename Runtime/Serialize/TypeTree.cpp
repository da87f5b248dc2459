/*
 * Stores a type tree as a flat list of nodes in pre-order, where the level of each node alone
 * gives the parent and child relations. Names are 32-bit offsets, either into the common table or
 * into the tree's own string buffer. Iterators are a tree pointer and an index, and they move by
 * scanning levels, so nodes must be appended in pre-order. A tree keeps a root at index 0 from
 * construction on, also after Reset.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Serialize/CommonStrings.h"

namespace
{
TypeTreeNode MakeFreshTypeTreeNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_TypeFlags = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    // -1 marks size and index as not set, since 0 is a valid value for both.
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}
} // namespace

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(MakeFreshTypeTreeNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        m_Nodes.assign(other.m_Nodes.begin(), other.m_Nodes.end());
        m_StringBuffer.assign(other.m_StringBuffer.begin(), other.m_StringBuffer.end());
        m_ByteOffsets.assign(other.m_ByteOffsets.begin(), other.m_ByteOffsets.end());
    }
    return *this;
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    // Clearing also removed the root, and Root and AppendChild(0) rely on node 0.
    m_Nodes.push_back(MakeFreshTypeTreeNode(0));
}

TypeTreeIterator TypeTree::Root() const
{
    return TypeTreeIterator(this, 0);
}

// The node goes to the end of the list, so parentIndex must be the last node or one of its
// ancestors; otherwise the node would end up under a different parent. The returned index stays
// valid while more nodes are added.
size_t TypeTree::AppendChild(size_t parentIndex)
{
    const uint8_t level = static_cast<uint8_t>(m_Nodes[parentIndex].m_Level + 1);
    m_Nodes.push_back(MakeFreshTypeTreeNode(level));
    return m_Nodes.size() - 1;
}

// Returns the offset for a name and stores the text only if neither the common table nor the
// buffer has it. Null counts as the empty text, which the common table holds.
uint32_t TypeTree::StoreName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (const char* common = FindCommonString(name))
        return CommonStringOffset(common) | kCommonStringFlag;
    const size_t length = std::strlen(name);
    const char* buffer = m_StringBuffer.data();
    const size_t size = m_StringBuffer.size();
    // Steps from entry to entry, so "Speed" does not match the tail of a stored "m_Speed". The
    // cost grows with the buffer on each call that misses the common table.
    for (size_t offset = 0; offset < size;)
    {
        const size_t entryLength = std::strlen(buffer + offset);
        if (entryLength == length && std::memcmp(buffer + offset, name, length) == 0)
            return static_cast<uint32_t>(offset);
        offset += entryLength + 1;
    }
    // The extra 1 copies the NUL, which the scan above and GetNameForOffset need to find the end
    // of an entry.
    m_StringBuffer.insert(m_StringBuffer.end(), name, name + length + 1);
    return static_cast<uint32_t>(size);
}

const char* TypeTree::GetNameForOffset(uint32_t offset) const
{
    if ((offset & kCommonStringFlag) != 0)
    {
        const uint32_t common = offset & ~kCommonStringFlag;
        return common < kCommonStringTableSize ? GetCommonStringTable() + common : "";
    }
    // Every stored entry ends with a NUL inside the buffer (the blob reader
    // refuses trees that break this), so an offset below the size names a text.
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

void TypeTree::SetByteOffset(size_t nodeIndex, int32_t offset)
{
    // Nodes skipped over get -1, the value for no known offset: setting node 3 first creates four
    // entries, with 0 to 2 at -1.
    if (m_ByteOffsets.size() <= nodeIndex)
        m_ByteOffsets.resize_initialized(nodeIndex + 1, -1);
    m_ByteOffsets[nodeIndex] = offset;
}

int32_t TypeTree::GetByteOffset(size_t nodeIndex) const
{
    return nodeIndex < m_ByteOffsets.size() ? m_ByteOffsets[nodeIndex] : -1;
}

// Compares names by text, because equal names can have different offsets if they were stored in
// another order. Byte offsets are left out, so a tree read from a blob can equal the one it was
// written from.
bool TypeTree::IsEqualLayout(const TypeTree& other) const
{
    if (m_Nodes.size() != other.m_Nodes.size())
        return false;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& a = m_Nodes[i];
        const TypeTreeNode& b = other.m_Nodes[i];
        if (a.m_Version != b.m_Version || a.m_Level != b.m_Level || a.m_TypeFlags != b.m_TypeFlags || a.m_ByteSize != b.m_ByteSize ||
            a.m_Index != b.m_Index || a.m_MetaFlag != b.m_MetaFlag)
            return false;
        if (std::strcmp(GetNameForOffset(a.m_TypeStrOffset), other.GetNameForOffset(b.m_TypeStrOffset)) != 0 ||
            std::strcmp(GetNameForOffset(a.m_NameStrOffset), other.GetNameForOffset(b.m_NameStrOffset)) != 0)
            return false;
    }
    return true;
}

// In pre-order a first child can only be the very next node, and it must be exactly one level
// deeper.
TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const size_t next = m_Index + 1;
    if (m_Tree == nullptr || next >= m_Tree->GetNodeCount())
        return {};
    if (m_Tree->GetNode(next).m_Level != GetNode().m_Level + 1)
        return {};
    return {m_Tree, next};
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return {};
    const uint8_t level = GetNode().m_Level;
    const size_t count = m_Tree->GetNodeCount();
    // Deeper nodes are descendants and are passed over; a shallower one means the parent's subtree
    // has ended.
    for (size_t i = m_Index + 1; i < count; ++i)
    {
        const uint8_t other = m_Tree->GetNode(i).m_Level;
        if (other == level)
            return {m_Tree, i};
        if (other < level)
            break;
    }
    return {};
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return {};
    const uint8_t level = GetNode().m_Level;
    if (level == 0)
        return {};
    // The nearest earlier node one level up is the parent. The test before the decrement lets the
    // unsigned index reach 0 without wrapping.
    for (size_t i = m_Index; i-- > 0;)
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return {m_Tree, i};
    return {};
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    // Starts with the node itself, so a node without later siblings returns itself and a null
    // iterator stays null.
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

// Looks up names separated by dots, starting with the children of this node, whose own name is not
// part of the path. Gives a null iterator as soon as one part has no match.
TypeTreeIterator TypeTreeIterator::FindByPath(const char* path) const
{
    TypeTreeIterator current = *this;
    while (!current.IsNull())
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        TypeTreeIterator child = current.FirstChild();
        for (; !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name();
            // If the first length characters match, the name has at least that many, so
            // name[length] can be read; it must be the NUL, or only a prefix matched.
            if (std::strncmp(name, path, length) == 0 && name[length] == '\0')
                break;
        }
        if (child.IsNull() || dot == nullptr)
            return child;
        current = child;
        path = dot + 1;
    }
    return {};
}

bool TypeTreeNamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    // Both pointers are in the common table but differ, so the texts differ too and no comparison
    // is needed. This relies on the table holding each text once.
    if (IsCommonString(a) && IsCommonString(b))
        return false;
    return std::strcmp(a, b) == 0;
}
