#pragma once

#include <cstdint>

#include "Runtime/File/CachedWriter.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

// The plain writing kind: field values in visiting order, in the machine's
// byte order (little-endian), zero padding at alignment points. No names, no
// types, no versions.
class StreamBinaryWriter
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemappingPPtrs = false;
    static constexpr int kRunningPlatform = -2;

    explicit StreamBinaryWriter(TransferFlags flags = kNoTransferFlags, int targetPlatform = kRunningPlatform)
        : m_Flags(flags), m_TargetPlatform(targetPlatform)
    {
    }
    StreamBinaryWriter(const StreamBinaryWriter&) = delete;
    StreamBinaryWriter& operator=(const StreamBinaryWriter&) = delete;

    // Open it (InitWrite) before transferring and complete it afterwards.
    CachedWriter& GetCachedWriter() { return m_Cache; }
    TransferFlags GetFlags() const { return m_Flags; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    template <class T> void Transfer(T& data, const char*, FieldMetaFlags = kNoFieldMetaFlags) { SerializeTraits<T>::Transfer(data, *this); }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, FieldMetaFlags = kNoFieldMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferBasicData(T& data) { m_Cache.Write(data); }

    template <class Container> void TransferSTLStyleArray(Container& data, FieldMetaFlags)
    {
        using Traits = ContainerTransferTraits<Container>;
        using Element = typename Traits::Element;
        const int32_t count = static_cast<int32_t>(Traits::Size(data));
        m_Cache.Write(count);
        if constexpr (Traits::kIsContiguous && SerializeTraits<Element>::kIsBasicType)
        {
            if (count != 0)
                WriteBytes(Traits::Data(data), static_cast<uint64_t>(count) * sizeof(Element));
        }
        else
            Traits::ForEach(data, [this](auto& element) { SerializeTraits<std::remove_reference_t<decltype(element)>>::Transfer(element, *this); });
    }

    void Align() { m_Cache.Align(); }
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    bool IsStoredVersionAtMost(int) const { return false; }
    bool DidReadLastField() const { return true; }

    // Writes the 32-bit byte count.
    void TransferTypeless(uint32_t* byteSize, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags);
    // Writes the bytes, then aligns (also for 0 bytes).
    void TransferTypelessData(uint32_t byteSize, const void* data);
    // Offset, size, the path's length and bytes, then alignment.
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // Writes bytes in pieces no larger than the cache's block size.
    void WriteBytes(const void* data, uint64_t size) { m_Cache.Write(data, size); }

private:
    TransferFlags m_Flags;
    int m_TargetPlatform;
    void* m_UserData = nullptr;
    CachedWriter m_Cache;
};

inline void BinaryWriteAlign(StreamBinaryWriter& writer)
{
    writer.Align();
}
