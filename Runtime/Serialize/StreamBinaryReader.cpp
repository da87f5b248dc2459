/*
 * Checks stored counts against the bytes left before they size anything, and reads blobs and
 * streaming info through the cached cursor.
 */
#include "Runtime/Serialize/StreamBinaryReader.h"

#include <cstring>

bool StreamBinaryReader::AcceptCount(uint64_t count, uint64_t minimumElementSize)
{
    // A minimum size of 0 counts as 1, so the count stays bounded by the bytes left. Three floats
    // need 3 * 4 = 12 bytes and are refused when 8 are left.
    const uint64_t needed = count * (minimumElementSize != 0 ? minimumElementSize : 1);
    if (needed <= m_Cache.GetBytesLeft())
        return true;
    // The range check fails for such a size and takes the out-of-bounds path.
    m_Cache.CheckRange(m_Cache.GetPosition(), needed);
    return false;
}

void StreamBinaryReader::NormalizeBools(bool* values, uint32_t count)
{
    // Works on raw bytes, since a bool object holding a byte such as 7 is not a valid value to
    // read.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(values);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

void StreamBinaryReader::TransferTypeless(uint32_t* byteSize, const char*, FieldMetaFlags)
{
    uint32_t count = 0;
    m_Cache.Read(count);
    *byteSize = AcceptCount(count, 1) ? count : 0;
}

void StreamBinaryReader::TransferTypelessData(uint32_t byteSize, void* data)
{
    if (byteSize == 0)
        return;
    if (data != nullptr)
        ReadBytes(data, byteSize);
    else
        m_Cache.Skip(byteSize);
    m_Cache.Align();
}

void StreamBinaryReader::TransferStreamingInfo(const char*, StreamingInfo& info)
{
    // Same order as in StreamBinaryWriter::TransferStreamingInfo; the two must change together.
    m_Cache.Read(info.offset);
    m_Cache.Read(info.size);
    Transfer(info.path, "path");
    m_Cache.Align();
}
