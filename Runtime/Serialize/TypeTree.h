#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

// A TypeTree describes the serialized layout of one class: a node per field
// the class's transfer routine visits, in depth-first visiting order (a node is
// followed by all its descendants, then by its next sibling); node 0 is the
// root. Names are offsets: bit 31 set, into the built-in common-string table
// (CommonStrings.h); bit 31 clear, into the tree's own string buffer, where
// each name is stored once.
//
// The in-memory node and the stored blob record are the same 24 bytes.
struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_TypeFlags;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    // Size of the field's binary form without alignment padding; -1 when
    // variable (arrays, strings and anything holding them).
    int32_t m_ByteSize;
    // Position of the field in depth-first visiting order, or -1.
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "a type-tree node is stored as 24 bytes");

enum : uint8_t
{
    // The node has the children "size" and "data".
    kTypeFlagArray = 1,
};

class TypeTreeIterator;

class TypeTree
{
public:
    // A fresh tree holds exactly the root: version 1, level 0, byte size -1,
    // index -1, everything else 0. The arrays carry the label ("TypeTree" by
    // default).
    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    // Back to a fresh tree.
    void Reset();

    TypeTreeIterator Root() const;
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }
    TypeTreeNode& GetNode(size_t index) { return m_Nodes[index]; }

    // Appends a child to the node at parentIndex and answers its index. The
    // parent must be the deepest open node (the builder's discipline), so
    // depth-first order holds.
    size_t AppendChild(size_t parentIndex);

    // The slot offset for a name: the common-string offset with bit 31 when the
    // name is a common string (by content), else the offset of an equal entry of
    // the own buffer, else the offset where the name is appended.
    uint32_t StoreName(const char* name);
    // The text an offset names; "" for an offset that names nothing.
    const char* GetNameForOffset(uint32_t offset) const;

    // Byte offsets of the fields in the object the tree was built from, indexed
    // by node position; -1 where none was recorded.
    void SetByteOffset(size_t nodeIndex, int32_t offset);
    int32_t GetByteOffset(size_t nodeIndex) const;

    MemLabelId GetMemoryLabel() const { return m_Nodes.get_memory_label(); }

    // The raw arrays, for the stored forms.
    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<char>& StringBuffer() { return m_StringBuffer; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }

    // Same nodes and names (names compared by text), byte offsets ignored.
    bool IsEqualLayout(const TypeTree& other) const;

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// A position in a tree; the empty iterator (no tree) stands for "none".
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }

    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const { return m_Tree->GetNode(m_Index); }

    const char* Name() const { return m_Tree->GetNameForOffset(GetNode().m_NameStrOffset); }
    const char* Type() const { return m_Tree->GetNameForOffset(GetNode().m_TypeStrOffset); }
    int32_t ByteSize() const { return GetNode().m_ByteSize; }
    uint32_t MetaFlags() const { return GetNode().m_MetaFlag; }
    int32_t Version() const { return GetNode().m_Version; }
    bool IsArray() const { return (GetNode().m_TypeFlags & kTypeFlagArray) != 0; }
    int32_t GetByteOffset() const { return m_Tree->GetByteOffset(m_Index); }

    // The next node when it lies one level deeper, else none.
    TypeTreeIterator FirstChild() const;
    // The first following node on the same level before any shallower one, else none.
    TypeTreeIterator Next() const;
    // The nearest preceding node one level up; none for the root.
    TypeTreeIterator Parent() const;
    // The last node reached by Next, the node itself when it has no next sibling.
    TypeTreeIterator Last() const;
    // The node reached by a '.'-separated path of field names from this node's
    // children, else none.
    TypeTreeIterator FindByPath(const char* path) const;

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_Index = 0;
};

// Two names are equal by address when both lie in the common-string table,
// else by content; null equals only null.
bool TypeTreeNamesEqual(const char* a, const char* b);
