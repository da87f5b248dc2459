#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

// The transfer kind that builds a type tree: one node per visited field, in
// visiting order, numbered depth first from 0, with the byte sizes and the
// byte offsets of the fields inside the object the tree describes.
class TypeTreeBuilder
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = true;
    static constexpr bool kIsRemappingPPtrs = false;

    TypeTreeBuilder(TypeTree& tree, TransferFlags flags);
    TypeTreeBuilder(const TypeTreeBuilder&) = delete;
    TypeTreeBuilder& operator=(const TypeTreeBuilder&) = delete;

    // Fields whose value addresses fall in [start, start + size) record their
    // offset from start; fields in the managed range record it with bit 31 set.
    void SetNativeRange(const void* start, size_t size);
    void SetManagedRange(const void* start, size_t size);

    TransferFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    TypeTree& GetTypeTree() { return m_Tree; }

    template <class T> void Transfer(T& data, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }
    template <class T> void TransferWithTypeString(T& data, const char* name, const char* typeName, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        EnterField(name, typeName, &data, metaFlags | OwnMetaFlagsOf<T>());
        SerializeTraits<T>::Transfer(data, *this);
        LeaveField();
    }
    // The flags a type gives its own node (basic types and containers give none).
    template <class T> static constexpr FieldMetaFlags OwnMetaFlagsOf()
    {
        if constexpr (requires { SerializeTraits<T>::kOwnMetaFlags; })
            return SerializeTraits<T>::kOwnMetaFlags;
        else
            return kNoFieldMetaFlags;
    }

    template <class T> void TransferBasicData(T&) { SetCurrentByteSize(static_cast<int32_t>(sizeof(T))); }

    template <class Container> void TransferSTLStyleArray(Container& data, FieldMetaFlags metaFlags)
    {
        using Traits = ContainerTransferTraits<Container>;
        int32_t count = static_cast<int32_t>(Traits::Size(data));
        EnterArray("Array", "Array", &count, metaFlags);
        typename Traits::Element element{};
        Transfer(element, "data");
        LeaveArray();
    }

    void Align();
    void SetVersion(int version);
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    bool IsStoredVersionAtMost(int) const { return false; }
    bool DidReadLastField() const { return true; }

    // A blob: an array of type "TypelessData" with "data" "UInt8", aligned after.
    void TransferTypeless(uint32_t* byteSize, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags);
    void TransferTypelessData(uint32_t, void*) {}
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // The named steps (TypeTreeEnterField and the others below).
    void EnterField(const char* name, const char* typeName, const void* valueAddress, FieldMetaFlags metaFlags);
    void LeaveField();
    void EnterArray(const char* name, const char* typeName, const void* countAddress, FieldMetaFlags metaFlags);
    void LeaveArray();
    void SetCurrentByteSize(int32_t byteSize);
    // The node being described, or -1 before the root is entered and after it is left.
    int32_t GetCurrentNodeIndex() const { return m_Open.empty() ? -1 : m_Open.back().node; }

private:
    struct OpenNode
    {
        int32_t node;
        int32_t lastChild;
    };

    TypeTree& m_Tree;
    TransferFlags m_Flags;
    void* m_UserData = nullptr;
    int32_t m_NextIndex = 0;
    dynamic_array<OpenNode> m_Open;
    const uint8_t* m_NativeStart = nullptr;
    size_t m_NativeSize = 0;
    const uint8_t* m_ManagedStart = nullptr;
    size_t m_ManagedSize = 0;
};

// The step names the transfer routines and the other kinds' Parts use.
inline void TypeTreeEnterField(TypeTreeBuilder& builder, const char* name, const char* typeName, const void* valueAddress, FieldMetaFlags metaFlags)
{
    builder.EnterField(name, typeName, valueAddress, metaFlags);
}
inline void TypeTreeLeaveField(TypeTreeBuilder& builder)
{
    builder.LeaveField();
}
inline void TypeTreeEnterArray(TypeTreeBuilder& builder, const char* name, const char* typeName, const void* countAddress, FieldMetaFlags metaFlags)
{
    builder.EnterArray(name, typeName, countAddress, metaFlags);
}
inline void TypeTreeLeaveArray(TypeTreeBuilder& builder)
{
    builder.LeaveArray();
}
inline void TypeTreeSetVersion(TypeTreeBuilder& builder, int version)
{
    builder.SetVersion(version);
}
inline void TypeTreeAlign(TypeTreeBuilder& builder)
{
    builder.Align();
}
