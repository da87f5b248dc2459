/*
 * Writes blobs and streaming info as counts, raw bytes and padding, in the field order
 * StreamBinaryReader expects.
 */
#include "Runtime/Serialize/StreamBinaryWriter.h"

void StreamBinaryWriter::TransferTypeless(uint32_t* byteSize, const char*, FieldMetaFlags)
{
    const int32_t count = static_cast<int32_t>(*byteSize);
    m_Cache.Write(count);
}

void StreamBinaryWriter::TransferTypelessData(uint32_t byteSize, const void* data)
{
    // For 0 bytes `data` is not touched, so an empty buffer's pointer may be null.
    if (byteSize != 0)
        WriteBytes(data, byteSize);
    m_Cache.Align();
}

void StreamBinaryWriter::TransferStreamingInfo(const char*, StreamingInfo& info)
{
    m_Cache.Write(info.offset);
    m_Cache.Write(info.size);
    Transfer(info.path, "path");
    m_Cache.Align();
}
