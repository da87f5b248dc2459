#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Seam.h"

class SafeReader;

// Reads the current field's stored value, swaps it under kSwapEndianess,
// converts it to the requested type and stores it at value.
using SafeReadConverter = bool (*)(void* value, SafeReader& reader);

// Results of SafeReadEnterField.
enum SafeReadResult : int
{
    kSafeReadNeedsConversion = -1, // stored under another type name
    kSafeReadNotFound = 0,
    kSafeReadFound = 1,          // read it part by part
    kSafeReadFoundFixedSize = 2, // fixed size without alignment: readable as one block
};

// Option bits of SafeReadEnterField.
enum : uint32_t
{
    // Accept the stored field whatever its type name.
    kSafeReadAcceptAnyType = 0x1,
};

// The type-converting reader: reads an object written under a stored type tree
// that may differ from the layout the running code visits. For every field the
// routine asks for, the stored field of that name (or of an old name, see
// FieldRenamingTable.h) is found under the current stored field, its position
// computed from the stored tree alone, and the value read, converted, or left
// as it was when the field is not stored. Stored fields the routine does not
// ask for are skipped by their stored sizes.
//
// Every value is read at a computed absolute position through the cursor,
// opened over the object's bytes, so reads outside the object take the
// cursor's out-of-bounds path. Counts read from the data (arrays, strings,
// skipped arrays) that the object's bytes left cannot hold are corrupt data:
// reported through the same path and taken as 0.
class SafeReader
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemappingPPtrs = false;

    SafeReader(TransferFlags flags, MemLabelId label, TypeTreeIterator storedRoot, uint64_t objectStart, uint64_t objectSize);
    SafeReader(const SafeReader&) = delete;
    SafeReader& operator=(const SafeReader&) = delete;

    // Open it (InitRead) over [object start, object start + size) first.
    CachedReader& GetCachedReader() { return m_Cache; }
    TransferFlags GetFlags() const { return m_Flags; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    void SetOwnRenamingTable(const FieldRenamingTable* table) { m_OwnRenamings = table; }

    template <class T> void Transfer(T& data, const char* name, FieldMetaFlags = kNoFieldMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data));
    }
    template <class T> void TransferWithTypeString(T& data, const char* name, const char* typeName, FieldMetaFlags = kNoFieldMetaFlags)
    {
        SafeReadConverter converter = nullptr;
        const int result = EnterField(name, typeName, &converter, 0);
        if (result == kSafeReadNotFound)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        LeaveField();
    }
    // Reads the current field's value at its position, swapped when the data
    // has the other byte order.
    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            ReadStoredBytes(&byte, 1);
            StoreBoolByte(data, byte);
        }
        else
        {
            ReadStoredBytes(&data, sizeof(T));
            if (ConvertEndianess())
                SwapEndianBytes(data);
        }
    }

    template <class Container> void TransferSTLStyleArray(Container& data, FieldMetaFlags = kNoFieldMetaFlags);
    // Reads a resizable list of persistent pointers (a renderer's material
    // list) inside its entered container field: the list takes the stored
    // count (unchanged when no array is stored; new entries none) and each
    // element is read whatever its stored type name. Fixed-size elements are
    // read by position, others one by one; elements not stored keep their
    // values.
    template <class PPtrList> void TransferArrayOfPPtr(PPtrList& list);

    void Align() {}
    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    // Set when the field just left was present in the stored data.
    bool DidReadLastField() const { return m_DidReadLastField; }

    void TransferTypeless(uint32_t* byteSize, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags);
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // The named steps (SafeReadEnterField and the others below).
    int EnterField(const char* name, const char* typeName, SafeReadConverter* converter, uint32_t options);
    void LeaveField();
    int EnterArray(const char* name, const char* typeName, int32_t* count);
    void LeaveArray();
    void SetFrameTypeName(const char* typeName);

    // The stored node of the current field, and the position of its bytes.
    TypeTreeIterator GetStoredNode() const;
    uint64_t GetStoredPosition() const;
    // Copies size bytes at the current field's position (converters read here).
    void ReadStoredBytes(void* destination, uint64_t size);
    // Position after the stored field at the position (the skipping rules).
    uint64_t SkipStoredField(TypeTreeIterator node, uint64_t position, uint32_t depth = 0);
    // The fewest bytes a stored field can take (remembered per stored node).
    uint64_t MinimumStoredSize(TypeTreeIterator node, uint32_t depth = 0);
    // When the current array's stored element is the basic type asked for, of
    // its size and without alignment: the position of element 0.
    bool FindBlockReadableElements(const char* elementType, uint64_t elementSize, uint64_t& position);
    // Set when the last EnterArray found a count the object's bytes cannot
    // hold (the count was then taken as 0).
    bool WasLastArrayCountRefused() const { return m_LastArrayCountRefused; }
    // Inside an entered array element: restarts the current array's element
    // count at 0 (ResetArrayElementCounter), or moves the entered element to
    // the stored position of the next one, counting it (SeekArrayElement).
    void ResetArrayElementCounter();
    void SeekArrayElement(uint64_t position);

private:
    struct Frame
    {
        TypeTreeIterator node;
        const char* typeName;
        uint64_t dataPosition;
        int32_t expectedVersion;
        TypeTreeIterator scanNode;
        uint64_t scanPosition;
    };
    struct ArrayRecord
    {
        int32_t elementCounter;
        int32_t cachedElement;
        int64_t cachedPosition;
    };

    bool FindStoredChild(Frame& frame, const char* name, TypeTreeIterator& match, uint64_t& position);
    uint64_t ElementPosition(TypeTreeIterator element, uint64_t dataPosition);
    // Refuses a count the object's bytes after the position cannot hold.
    bool AcceptStoredCount(int64_t count, TypeTreeIterator element, uint64_t position);
    int32_t ReadStoredInt32At(uint64_t position);

    TransferFlags m_Flags;
    MemLabelId m_Label;
    void* m_UserData = nullptr;
    CachedReader m_Cache;
    uint64_t m_ObjectStart;
    uint64_t m_ObjectSize;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<Frame> m_Frames;
    dynamic_array<ArrayRecord> m_Arrays;
    bool m_DidReadLastField = false;
    bool m_LastArrayCountRefused = false;
    const FieldRenamingTable* m_OwnRenamings = nullptr;
    // By node index of the stored tree; -1 until computed.
    dynamic_array<int64_t> m_MinimumSizes;
};

template <class Container> void SafeReader::TransferSTLStyleArray(Container& data, FieldMetaFlags)
{
    using Traits = ContainerTransferTraits<Container>;
    using Element = typename Traits::Element;
    int32_t count = static_cast<int32_t>(Traits::Size(data));
    if (EnterArray("Array", "Array", &count) == kSafeReadNotFound)
        return;
    uint64_t position = 0;
    if constexpr (Traits::kIsResizable)
    {
        Traits::ResizeForRead(data, static_cast<size_t>(count));
        if constexpr (Traits::kIsContiguous && SerializeTraits<Element>::kIsBasicType)
        {
            if (count == 0 || FindBlockReadableElements(SerializeTraits<Element>::GetTypeString(), sizeof(Element), position))
            {
                Element* elements = Traits::Data(data);
                if (count != 0)
                    m_Cache.ReadAt(position, elements, static_cast<uint64_t>(count) * sizeof(Element));
                if constexpr (std::is_same_v<Element, bool>)
                {
                    uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                    for (int32_t i = 0; i < count; ++i)
                        bytes[i] = bytes[i] != 0 ? 1 : 0;
                }
                else if (ConvertEndianess())
                {
                    SwapEndianArray(elements, sizeof(Element), static_cast<size_t>(count));
                }
                LeaveArray();
                return;
            }
        }
        Traits::ForEach(data, [this](Element& element) { Transfer(element, "data"); });
    }
    else
    {
        Traits::Clear(data);
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            Element element{};
            Transfer(element, "data");
            Traits::Insert(data, std::move(element));
        }
    }
    LeaveArray();
}

template <class PPtrList> void SafeReader::TransferArrayOfPPtr(PPtrList& list)
{
    using Element = typename PPtrList::value_type;
    int32_t count = static_cast<int32_t>(list.size());
    if (EnterArray("Array", "Array", &count) == kSafeReadNotFound)
        return;
    list.resize_initialized(static_cast<size_t>(count), Element());
    if (count == 0)
    {
        LeaveArray();
        return;
    }
    const char* elementType = Element::GetTypeString();
    const int first = EnterField("data", elementType, nullptr, kSafeReadAcceptAnyType);
    if (first != kSafeReadNotFound)
        ResetArrayElementCounter();
    if (first == kSafeReadFoundFixedSize)
    {
        const uint64_t start = GetStoredPosition();
        const uint64_t elementSize = static_cast<uint32_t>(GetStoredNode().ByteSize());
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            SeekArrayElement(start + static_cast<uint64_t>(i) * elementSize);
            list[static_cast<size_t>(i)].Transfer(*this);
        }
        LeaveField();
    }
    else if (first == kSafeReadFound)
    {
        LeaveField();
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            if (EnterField("data", elementType, nullptr, kSafeReadAcceptAnyType) == kSafeReadNotFound)
                continue;
            list[static_cast<size_t>(i)].Transfer(*this);
            LeaveField();
        }
    }
    LeaveArray();
}

// The step names the transfer routines and the other kinds' Parts use.
inline int SafeReadEnterField(SafeReader& reader, const char* name, const char* typeName, SafeReadConverter* converter = nullptr,
                              uint32_t options = 0)
{
    return reader.EnterField(name, typeName, converter, options);
}
inline void SafeReadLeaveField(SafeReader& reader)
{
    reader.LeaveField();
}
inline int SafeReadEnterArray(SafeReader& reader, const char* name, const char* typeName, int32_t* count)
{
    return reader.EnterArray(name, typeName, count);
}
inline void SafeReadLeaveArray(SafeReader& reader)
{
    reader.LeaveArray();
}
inline void SafeReadSetVersion(SafeReader& reader, int version)
{
    reader.SetVersion(version);
}
inline bool SafeReadIsStoredVersion(SafeReader& reader, int version)
{
    return reader.IsStoredVersion(version);
}
inline bool SafeReadIsStoredVersionAtMost(SafeReader& reader, int version)
{
    return reader.IsStoredVersionAtMost(version);
}
inline void SafeReadSetFrameTypeName(SafeReader& reader, const char* typeName)
{
    reader.SetFrameTypeName(typeName);
}

// The process-wide converter table, keyed by (stored type name, requested
// type name). Written only at start-up and shut-down, read while loading.
void RegisterSafeReadConverter(const char* storedType, const char* requestedType, SafeReadConverter converter);
// The converter for the pair, or null.
SafeReadConverter FindSafeReadConverter(const char* storedType, const char* requestedType);
// The default conversions: numbers, and class ids to "Type*". Once per process.
void RegisterDefaultSafeReadConverters();
// Empties the table for shut-down; the defaults are not registered again.
void ClearSafeReadConverters();

// The "Type*" converters turn a stored class id into the registered type; the
// object model installs the lookup. Without one every id gives no type.
struct Type;
using SafeReadTypeLookup = const Type* (*)(int32_t persistentTypeID);

// The seam the sources above are installed through (null: the default stated
// there).
struct SafeReadTypeServices
{
    SafeReadTypeLookup typeOf = nullptr;
};
VELTO_SEAM(SafeReadTypeServices, GetSafeReadTypeServices, "")
