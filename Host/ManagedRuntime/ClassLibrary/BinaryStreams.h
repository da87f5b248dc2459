#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Streams.h"

namespace managed
{
// System.Text.Encoding: UTF-8 and ASCII, the encodings this runtime offers.
class Encoding final : public Object
{
    MANAGED_CLASS(Encoding, Object)

public:
    static Ref<Encoding> GetUTF8();
    static Ref<Encoding> GetASCII();
    // "utf-8" or "us-ascii".
    Ref<String> GetWebName() const;

    bool m_Ascii = false;
};

class EncodingStatics final : public Object
{
    MANAGED_CLASS(EncodingStatics, Object)

public:
    void Initialize();

    Ref<Encoding> s_UTF8;
    Ref<Encoding> s_ASCII;
};

// System.IO.BinaryReader: little-endian values from a stream. A value that
// the stream cannot give whole raises System.IO.EndOfStreamException.
class BinaryReader final : public Object
{
    MANAGED_CLASS(BinaryReader, Object)

public:
    BinaryReader() = default;
    // A null stream or encoding raises System.ArgumentNullException.
    explicit BinaryReader(Stream* input);
    BinaryReader(Stream* input, Encoding* encoding);

    Ref<Stream> GetBaseStream() const { return m_Stream; }
    void Close();

    uint8_t ReadByte();
    int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }
    int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
    uint16_t ReadUInt16();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32();
    int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
    uint64_t ReadUInt64();
    // Up to count bytes (fewer at the end); a negative count raises
    // System.ArgumentOutOfRangeException.
    Ref<Array<uint8_t>> ReadBytes(int32_t count);
    // Up to count bytes into buffer at index; the number read.
    int32_t Read(Array<uint8_t>* buffer, int32_t index, int32_t count);

private:
    Stream* EnsureOpen() const;
    void FillExactly(uint8_t* destination, int32_t count);

    Ref<Stream> m_Stream;
    Ref<Encoding> m_Encoding;
};

// System.IO.BinaryWriter: little-endian values into a stream.
class BinaryWriter final : public Object
{
    MANAGED_CLASS(BinaryWriter, Object)

public:
    BinaryWriter() = default;
    explicit BinaryWriter(Stream* output);
    BinaryWriter(Stream* output, Encoding* encoding);

    Ref<Stream> GetBaseStream() const { return m_Stream; }
    void Close();
    void Flush();
    int64_t Seek(int32_t offset, SeekOrigin origin);

    void Write(uint8_t value);
    void Write(int8_t value) { Write(static_cast<uint8_t>(value)); }
    void Write(int16_t value) { Write(static_cast<uint16_t>(value)); }
    void Write(uint16_t value);
    void Write(int32_t value) { Write(static_cast<uint32_t>(value)); }
    void Write(uint32_t value);
    void Write(int64_t value) { Write(static_cast<uint64_t>(value)); }
    void Write(uint64_t value);
    void Write(const Array<uint8_t>* buffer);
    void Write(const Array<uint8_t>* buffer, int32_t index, int32_t count);

private:
    Stream* EnsureOpen() const;
    void WriteLittleEndian(uint64_t value, int32_t size);

    Ref<Stream> m_Stream;
    Ref<Encoding> m_Encoding;
};
} // namespace managed
