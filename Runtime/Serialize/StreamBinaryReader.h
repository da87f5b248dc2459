#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

// The plain reading kind: field values in visiting order, in the machine's
// byte order, skipping padding at alignment points. It never swaps bytes; data
// of the other byte order is read through the SafeReader.
//
// An array count, string length or blob size that the bytes left in the range
// cannot hold is corrupt data: the cursor's out-of-bounds path reports it and
// the container is left empty, so a corrupt count never drives a giant
// allocation.
class StreamBinaryReader
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemappingPPtrs = false;

    explicit StreamBinaryReader(TransferFlags flags = kNoTransferFlags, MemLabelId label = kMemDefault) : m_Flags(flags), m_Label(label) {}
    StreamBinaryReader(const StreamBinaryReader&) = delete;
    StreamBinaryReader& operator=(const StreamBinaryReader&) = delete;

    // Open it (InitRead) over the object's range before transferring.
    CachedReader& GetCachedReader() { return m_Cache; }
    TransferFlags GetFlags() const { return m_Flags; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    template <class T> void Transfer(T& data, const char*, FieldMetaFlags = kNoFieldMetaFlags) { SerializeTraits<T>::Transfer(data, *this); }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, FieldMetaFlags = kNoFieldMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            StoreBoolByte(data, m_Cache.ReadByte());
        else
            m_Cache.Read(data);
    }

    template <class Container> void TransferSTLStyleArray(Container& data, FieldMetaFlags)
    {
        using Traits = ContainerTransferTraits<Container>;
        using Element = typename Traits::Element;
        uint32_t count = 0;
        m_Cache.Read(count);
        if (!AcceptCount(count, SerializeTraits<Element>::kMinimumBinarySize))
            count = 0;
        if constexpr (Traits::kIsResizable)
        {
            Traits::ResizeForRead(data, count);
            if constexpr (Traits::kIsContiguous && SerializeTraits<Element>::kIsBasicType)
            {
                if (count != 0)
                    ReadBytes(Traits::Data(data), static_cast<uint64_t>(count) * sizeof(Element));
                if constexpr (std::is_same_v<Element, bool>)
                    NormalizeBools(Traits::Data(data), count);
            }
            else
            {
                Traits::ForEach(data, [this](Element& element) { SerializeTraits<Element>::Transfer(element, *this); });
            }
        }
        else
        {
            Traits::Clear(data);
            for (uint32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
            {
                Element element{};
                SerializeTraits<Element>::Transfer(element, *this);
                Traits::Insert(data, std::move(element));
            }
        }
    }

    void Align() { m_Cache.Align(); }
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    bool IsStoredVersionAtMost(int) const { return false; }
    bool DidReadLastField() const { return true; }

    // Reads the 32-bit byte count (0 when the bytes left cannot hold it).
    void TransferTypeless(uint32_t* byteSize, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags);
    // Nothing for 0 bytes; otherwise copies the bytes into the buffer (skips
    // them without one), then aligns.
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    void ReadBytes(void* data, uint64_t size) { m_Cache.Read(data, size); }

    // True when the bytes left hold count elements of at least the given size
    // (1 when it is 0); otherwise reports corrupt data through the cursor.
    bool AcceptCount(uint64_t count, uint64_t minimumElementSize);

private:
    static void NormalizeBools(bool* values, uint32_t count);

    TransferFlags m_Flags;
    MemLabelId m_Label;
    void* m_UserData = nullptr;
    CachedReader m_Cache;
};

inline void BinaryReadAlign(StreamBinaryReader& reader)
{
    reader.Align();
}
inline void BinaryReadBytes(StreamBinaryReader& reader, void* buffer, uint64_t count)
{
    reader.ReadBytes(buffer, count);
}
