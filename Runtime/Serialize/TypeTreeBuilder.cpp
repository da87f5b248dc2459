/*
 * Builds a TypeTree from a walk over an object's fields, in which nested enter and leave calls
 * mirror the nesting of the data. m_Open is the stack of fields entered but not yet left, and its
 * last entry is the node that size, version and alignment calls act on. Entering passes meta flags
 * down from the parent, while leaving adds the finished child's size and alignment mark to the
 * parent. So each enter needs its matching leave, children before parents.
 */
#include "Runtime/Serialize/TypeTreeBuilder.h"

#include "Runtime/Logging/LogAssert.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTree& tree, TransferFlags flags) : m_Tree(tree), m_Flags(flags), m_Open(kMemTempAlloc)
{
    m_Open.reserve(16);
}

void TypeTreeBuilder::SetNativeRange(const void* start, size_t size)
{
    m_NativeStart = static_cast<const uint8_t*>(start);
    m_NativeSize = size;
}

void TypeTreeBuilder::SetManagedRange(const void* start, size_t size)
{
    m_ManagedStart = static_cast<const uint8_t*>(start);
    m_ManagedSize = size;
}

void TypeTreeBuilder::EnterField(const char* name, const char* typeName, const void* valueAddress, FieldMetaFlags metaFlags)
{
    int32_t nodeIndex = 0;
    TypeTreeNode* node;
    if (m_Open.empty())
    {
        // A fresh tree already holds its root, so the first field fills node 0 instead of
        // appending one.
        node = &m_Tree.GetNode(0);
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        OpenNode& parent = m_Open.back();
        nodeIndex = static_cast<int32_t>(m_Tree.AppendChild(static_cast<size_t>(parent.node)));
        parent.lastChild = nodeIndex;
        // Nodes are looked up by index after AppendChild, because appending may move the array.
        // The child-alignment flag is masked out below since it travels upward, in LeaveField, and
        // would be wrong on a new node without children.
        const uint32_t inherited = m_Tree.GetNode(static_cast<size_t>(parent.node)).m_MetaFlag;
        node = &m_Tree.GetNode(static_cast<size_t>(nodeIndex));
        node->m_MetaFlag = (metaFlags | inherited) & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
    }
    const uint32_t typeOffset = m_Tree.StoreName(typeName);
    const uint32_t nameOffset = m_Tree.StoreName(name);
    node = &m_Tree.GetNode(static_cast<size_t>(nodeIndex));
    node->m_TypeStrOffset = typeOffset;
    node->m_NameStrOffset = nameOffset;
    // Zero is the start of the sum that LeaveField builds from the children; a basic type sets its
    // size instead.
    node->m_ByteSize = 0;
    // A skipped field uses up no number: root 0, first child 0 + 1 = 1, skipped child -1, next
    // child 2.
    if ((node->m_MetaFlag & kUnnumberedField) != 0 && (m_Flags & kTypeTreeSkipUnnumberedFields) != 0)
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    if (valueAddress != nullptr && m_NativeStart != nullptr)
    {
        // Addresses outside the ranges, such as a container's local count and element, record no
        // offset. A managed offset of 16 is stored as 0x80000010.
        const uint8_t* address = static_cast<const uint8_t*>(valueAddress);
        if (address >= m_NativeStart && static_cast<size_t>(address - m_NativeStart) < m_NativeSize)
            m_Tree.SetByteOffset(static_cast<size_t>(nodeIndex), static_cast<int32_t>(address - m_NativeStart));
        else if (m_ManagedStart != nullptr && address >= m_ManagedStart && static_cast<size_t>(address - m_ManagedStart) < m_ManagedSize)
            m_Tree.SetByteOffset(static_cast<size_t>(nodeIndex), static_cast<int32_t>(static_cast<uint32_t>(address - m_ManagedStart) | 0x80000000u));
    }
    m_Open.push_back({nodeIndex, -1});
}

void TypeTreeBuilder::LeaveField()
{
    DebugAssertMsg(!m_Open.empty(), "a field is left that was never entered");
    if (m_Open.empty())
        return;
    const int32_t childIndex = m_Open.back().node;
    m_Open.pop_back();
    if (m_Open.empty())
        return;
    const TypeTreeNode& child = m_Tree.GetNode(static_cast<size_t>(childIndex));
    TypeTreeNode& parent = m_Tree.GetNode(static_cast<size_t>(m_Open.back().node));
    // A size of -1 sticks: children of 4 and 12 bytes give 16, but one variable child makes the
    // parent, and in turn its ancestors, variable.
    if (child.m_ByteSize != -1 && parent.m_ByteSize != -1)
        parent.m_ByteSize += child.m_ByteSize;
    else
        parent.m_ByteSize = -1;
    if ((child.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::EnterArray(const char* name, const char* typeName, const void* countAddress, FieldMetaFlags metaFlags)
{
    EnterField(name, typeName, nullptr, metaFlags);
    // The array node stays open after "size" is closed, so the caller's next field becomes its
    // "data" child.
    m_Tree.GetNode(static_cast<size_t>(m_Open.back().node)).m_TypeFlags = kTypeFlagArray;
    EnterField("size", "int", countAddress, kNoFieldMetaFlags);
    SetCurrentByteSize(4);
    LeaveField();
}

void TypeTreeBuilder::LeaveArray()
{
    // Must come before LeaveField, which would otherwise add the summed size of "size" and one
    // element to the parent.
    SetCurrentByteSize(-1);
    LeaveField();
}

void TypeTreeBuilder::SetCurrentByteSize(int32_t byteSize)
{
    if (!m_Open.empty())
        m_Tree.GetNode(static_cast<size_t>(m_Open.back().node)).m_ByteSize = byteSize;
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (!m_Open.empty())
        m_Tree.GetNode(static_cast<size_t>(m_Open.back().node)).m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuilder::Align()
{
    // Alignment applies to the child entered last under the open node; with no such child there is
    // nothing to mark.
    if (m_Open.empty() || m_Open.back().lastChild < 0)
        return;
    m_Tree.GetNode(static_cast<size_t>(m_Open.back().lastChild)).m_MetaFlag |= kAlignBytesFlag;
    m_Tree.GetNode(static_cast<size_t>(m_Open.back().node)).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::TransferTypeless(uint32_t* byteSize, const char* name, FieldMetaFlags metaFlags)
{
    EnterArray(name, "TypelessData", byteSize, metaFlags);
    EnterField("data", "UInt8", nullptr, metaFlags);
    SetCurrentByteSize(1);
    LeaveField();
    LeaveArray();
    // With the array left, it is the last child of the enclosing node, so this marks the blob
    // itself and not its "data".
    Align();
}

void TypeTreeBuilder::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    EnterField(name, "StreamingInfo", &info, kNoFieldMetaFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    LeaveField();
}
