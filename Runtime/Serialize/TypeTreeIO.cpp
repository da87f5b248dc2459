/*
 * Converts type trees to and from their two stored forms. The blob form copies the node array and
 * string buffer whole, so its reader checks the total size first and then validates levels and
 * name offsets before accepting the tree. The recursive form spells out names and child counts,
 * and its reader rebuilds the tree through AppendChild and StoreName, which yield the order and
 * the offsets. Both forms pass integers through the same helpers, which swap bytes when asked.
 * Readers expect a fresh tree whose root already exists.
 */
#include "Runtime/Serialize/TypeTreeIO.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/SwapEndian.h"

namespace
{
// The node count and the string-buffer size, 4 bytes each.
constexpr size_t kTypeTreeBlobHeaderSize = 8;

template <class T> bool ReadTreeValue(const uint8_t*& cursor, const uint8_t* end, bool swapEndian, T& value)
{
    // The bytes left are compared with the size, so no pointer beyond end is ever formed. The copy
    // goes through memcpy because the cursor can stand at an unaligned address, for instance after
    // a name of odd length.
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    std::memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swapEndian)
        SwapEndianBytes(value);
    return true;
}

// The value is a by-value copy, so swapping it here leaves the caller's data alone.
template <class T> void AppendTreeValue(dynamic_array<uint8_t>& output, T value, bool swapEndian)
{
    if (swapEndian)
        SwapEndianBytes(value);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    output.insert(output.end(), bytes, bytes + sizeof(T));
}

// m_Level and m_TypeFlags are single bytes and have no byte order, so they are left out. A new
// field wider than a byte must be added here, for the reader and the writer alike.
void SwapTypeTreeNode(TypeTreeNode& node)
{
    SwapEndianBytes(node.m_Version);
    SwapEndianBytes(node.m_TypeStrOffset);
    SwapEndianBytes(node.m_NameStrOffset);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlag);
}

// A name offset must name a text: below the end of the common-string table, or
// inside the own buffer with a NUL after it there.
bool IsValidTypeTreeNameOffset(uint32_t offset, const dynamic_array<char>& strings)
{
    if ((offset & kCommonStringFlag) != 0)
        return (offset & ~kCommonStringFlag) < kCommonStringTableSize;
    // This check also keeps the subtraction below from wrapping. With the buffer bytes 'a', NUL,
    // 'b', offset 0 is valid, offset 2 fails for want of a NUL, and offset 3 lies outside.
    if (offset >= strings.size())
        return false;
    return std::memchr(strings.data() + offset, '\0', strings.size() - offset) != nullptr;
}

// Depth-first order: the root alone on level 0, and no node more than one
// level below the node before it.
bool HasValidTypeTreeLevels(const dynamic_array<TypeTreeNode>& nodes)
{
    if (nodes.empty() || nodes[0].m_Level != 0)
        return false;
    // Levels 0, 1, 2, 1 pass; 0, 2 fails because a level is skipped, and a second 0 fails because
    // it would be another root. The sum is computed as int, so level 255 does not wrap.
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].m_Level == 0 || nodes[i].m_Level > nodes[i - 1].m_Level + 1)
            return false;
    return true;
}

struct RecursiveTreeReader
{
    TypeTree& tree;
    // A reference to the caller's pointer, so nested ReadNode calls all continue from one shared
    // position.
    const uint8_t*& cursor;
    const uint8_t* end;
    int formatVersion;
    bool swapEndian;

    bool ReadName(uint32_t& offset)
    {
        // Finding the NUL within the remaining bytes first is what lets StoreName treat the cursor
        // as a C string without running past end.
        const void* terminator = std::memchr(cursor, '\0', static_cast<size_t>(end - cursor));
        if (terminator == nullptr)
            return false;
        offset = tree.StoreName(reinterpret_cast<const char*>(cursor));
        cursor = static_cast<const uint8_t*>(terminator) + 1;
        return true;
    }

    bool ReadInt(int32_t& value) { return ReadTreeValue(cursor, end, swapEndian, value); }

    // The depth is counted per read, so readers on other threads never share it.
    bool ReadNode(size_t nodeIndex, uint32_t depth)
    {
        uint32_t typeOffset = 0;
        uint32_t nameOffset = 0;
        if (!ReadName(typeOffset))
            return false;
        // This pointer may lie in the tree's own string buffer, which StoreName can grow, so it
        // must not be used after the StoreName calls below. Those calls replace two type names by
        // their C++ spelling; field names are kept as read.
        const char* typeName = tree.GetNameForOffset(typeOffset);
        if (std::strcmp(typeName, "SInt32") == 0)
            typeOffset = tree.StoreName("int");
        else if (std::strcmp(typeName, "UInt32") == 0)
            typeOffset = tree.StoreName("unsigned int");
        if (!ReadName(nameOffset))
            return false;

        // The initial values of index and metaFlags are what a version 3 node ends up with, since
        // that version stores neither.
        int32_t byteSize = 0;
        int32_t index = -1;
        int32_t typeFlags = 0;
        int32_t version = 0;
        int32_t metaFlags = 0;
        int32_t childCount = 0;
        if (!ReadInt(byteSize))
            return false;
        if (formatVersion == 2)
        {
            int32_t skipped = 0;
            if (!ReadInt(skipped))
                return false;
        }
        if (formatVersion != 3 && !ReadInt(index))
            return false;
        if (!ReadInt(typeFlags) || !ReadInt(version))
            return false;
        if (formatVersion != 3 && !ReadInt(metaFlags))
            return false;
        if (!ReadInt(childCount))
            return false;

        // The reference is taken after the reads and must not be used in the child loop, where
        // AppendChild may move the nodes. The level is not part of this form, so it is not set
        // here.
        TypeTreeNode& node = tree.GetNode(nodeIndex);
        node.m_TypeStrOffset = typeOffset;
        node.m_NameStrOffset = nameOffset;
        node.m_ByteSize = byteSize;
        node.m_Index = index;
        node.m_TypeFlags = static_cast<uint8_t>(typeFlags);
        node.m_Version = static_cast<int16_t>(version);
        node.m_MetaFlag = static_cast<uint32_t>(metaFlags);

        // The unsigned cast makes a negative count fail as well: -1 becomes 4294967295, far above
        // 5000. The root has depth 0, so a node at depth 49 is accepted as a leaf, but 49 + 1
        // reaches the limit of 50 if it has children.
        if (static_cast<uint32_t>(childCount) > kMaxTypeTreeChildren || (childCount > 0 && depth + 1 >= kMaxTypeTreeDepth))
        {
            ErrorString("Fatal error while reading file. Header is invalid!");
            return false;
        }
        for (int32_t i = 0; i < childCount; ++i)
        {
            const size_t child = tree.AppendChild(nodeIndex);
            if (!ReadNode(child, depth + 1))
                return false;
        }
        return true;
    }
};

void WriteTypeTreeNodeRecursive(const TypeTree& tree, TypeTreeIterator node, dynamic_array<uint8_t>& output, int formatVersion,
                                bool swapEndian)
{
    const char* typeName = node.Type();
    const char* name = node.Name();
    // The + 1 includes the terminating NUL, which ReadName needs to find the end of the name.
    output.insert(output.end(), reinterpret_cast<const uint8_t*>(typeName), reinterpret_cast<const uint8_t*>(typeName) + std::strlen(typeName) + 1);
    output.insert(output.end(), reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + std::strlen(name) + 1);
    const TypeTreeNode& record = node.GetNode();
    AppendTreeValue<int32_t>(output, record.m_ByteSize, swapEndian);
    // Fills the word that ReadNode reads and drops in version 2.
    if (formatVersion == 2)
        AppendTreeValue<int32_t>(output, 0, swapEndian);
    if (formatVersion != 3)
        AppendTreeValue<int32_t>(output, record.m_Index, swapEndian);
    AppendTreeValue<int32_t>(output, record.m_TypeFlags, swapEndian);
    AppendTreeValue<int32_t>(output, record.m_Version, swapEndian);
    if (formatVersion != 3)
        AppendTreeValue<uint32_t>(output, record.m_MetaFlag, swapEndian);
    // The count is stored ahead of the children, so the siblings are walked once to count them and
    // again to write them.
    int32_t childCount = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        ++childCount;
    AppendTreeValue<int32_t>(output, childCount, swapEndian);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        WriteTypeTreeNodeRecursive(tree, child, output, formatVersion, swapEndian);
}
} // namespace

bool ReadTypeTreeBlob(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swapEndian)
{
    const uint8_t* start = cursor;
    const uint8_t* position = cursor;
    uint32_t nodeCount = 0;
    uint32_t stringSize = 0;
    if (!ReadTreeValue(position, end, swapEndian, nodeCount) || !ReadTreeValue(position, end, swapEndian, stringSize))
        return false;
    // Computed in 64 bits, as a large node count times 24 would wrap in 32. For 3 nodes and 10
    // string bytes it is 8 + 72 + 10 = 90.
    const uint64_t needed = kTypeTreeBlobHeaderSize + static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (static_cast<uint64_t>(end - start) < needed || nodeCount == 0)
        return false;

    dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    nodes.resize_uninitialized(nodeCount);
    std::memcpy(nodes.data(), position, static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode));
    position += static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode);
    dynamic_array<char>& strings = tree.StringBuffer();
    strings.resize_uninitialized(stringSize);
    // An empty string buffer is valid, as when all names are common strings, and then there may be
    // no storage to hand to memcpy.
    if (stringSize != 0)
        std::memcpy(strings.data(), position, stringSize);
    position += stringSize;

    // Swapping has to precede validation, because the name offsets mean nothing until they are in
    // host order.
    if (swapEndian)
        for (TypeTreeNode& node : nodes)
            SwapTypeTreeNode(node);
    if (!HasValidTypeTreeLevels(nodes))
        return false;
    for (const TypeTreeNode& node : nodes)
        if (!IsValidTypeTreeNameOffset(node.m_TypeStrOffset, strings) || !IsValidTypeTreeNameOffset(node.m_NameStrOffset, strings))
            return false;
    // The caller's cursor moves only once everything is accepted; after a failure it still points
    // at the header, while the tree may already be overwritten.
    cursor = position;
    return true;
}

bool ReadTypeTreeRecursive(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapEndian)
{
    RecursiveTreeReader reader{tree, cursor, end, formatVersion, swapEndian};
    // Node 0 is the root that a fresh tree holds, so it is filled in place; later nodes are
    // appended by their parents.
    return reader.ReadNode(0, 0);
}

void WriteTypeTreeBlob(const TypeTree& tree, dynamic_array<uint8_t>& output, bool swapEndian)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    const dynamic_array<char>& strings = tree.StringBuffer();
    AppendTreeValue<uint32_t>(output, static_cast<uint32_t>(nodes.size()), swapEndian);
    AppendTreeValue<uint32_t>(output, static_cast<uint32_t>(strings.size()), swapEndian);
    // Iterates by value, so the swap changes a copy and the const tree stays in host order.
    for (TypeTreeNode node : nodes)
    {
        if (swapEndian)
            SwapTypeTreeNode(node);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&node);
        output.insert(output.end(), bytes, bytes + sizeof(node));
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(strings.data());
    output.insert(output.end(), bytes, bytes + strings.size());
}

void WriteTypeTreeRecursive(const TypeTree& tree, dynamic_array<uint8_t>& output, int formatVersion, bool swapEndian)
{
    WriteTypeTreeNodeRecursive(tree, tree.Root(), output, formatVersion, swapEndian);
}
