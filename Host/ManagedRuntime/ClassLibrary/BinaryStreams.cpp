#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"

namespace managed
{
void Encoding::Describe(ClassBuilder<Encoding>& d)
{
    d.Name("System.Text", "Encoding", kCorlibFileName).Serializable();
    d.StaticField("s_UTF8", &EncodingStatics::s_UTF8, kFieldPrivate);
    d.StaticField("s_ASCII", &EncodingStatics::s_ASCII, kFieldPrivate);
    d.Field("m_ascii", &Encoding::m_Ascii, kFieldPrivate);
    d.Property<&Encoding::GetUTF8>("UTF8");
    d.Property<&Encoding::GetASCII>("ASCII");
    d.Property<&Encoding::GetWebName>("WebName");
}
MANAGED_CLASS_DEFINE(Encoding)

void EncodingStatics::Describe(ClassBuilder<EncodingStatics>& d)
{
    d.Name("System.Text", "Encoding/Statics", kCorlibFileName);
    d.Field("s_UTF8", &EncodingStatics::s_UTF8, kFieldPrivate | kFieldStatic);
    d.Field("s_ASCII", &EncodingStatics::s_ASCII, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(EncodingStatics)

void EncodingStatics::Initialize()
{
    s_UTF8 = New<Encoding>();
    s_ASCII = New<Encoding>();
    s_ASCII->m_Ascii = true;
}

Ref<Encoding> Encoding::GetUTF8()
{
    return GetStatics<EncodingStatics>()->s_UTF8;
}

Ref<Encoding> Encoding::GetASCII()
{
    return GetStatics<EncodingStatics>()->s_ASCII;
}

Ref<String> Encoding::GetWebName() const
{
    return String::Create(m_Ascii ? "us-ascii" : "utf-8");
}

void BinaryReader::Describe(ClassBuilder<BinaryReader>& d)
{
    d.Name("System.IO", "BinaryReader", kCorlibFileName);
    d.Field("m_stream", &BinaryReader::m_Stream, kFieldPrivate);
    d.Field("m_encoding", &BinaryReader::m_Encoding, kFieldPrivate);
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Property<&BinaryReader::GetBaseStream>("BaseStream");
    d.Method<&BinaryReader::Close>("Close", kVirtual);
    d.Method<&BinaryReader::ReadByte>("ReadByte", kVirtual);
    d.Method<&BinaryReader::ReadSByte>("ReadSByte", kVirtual);
    d.Method<&BinaryReader::ReadInt16>("ReadInt16", kVirtual);
    d.Method<&BinaryReader::ReadUInt16>("ReadUInt16", kVirtual);
    d.Method<&BinaryReader::ReadInt32>("ReadInt32", kVirtual);
    d.Method<&BinaryReader::ReadUInt32>("ReadUInt32", kVirtual);
    d.Method<&BinaryReader::ReadInt64>("ReadInt64", kVirtual);
    d.Method<&BinaryReader::ReadUInt64>("ReadUInt64", kVirtual);
    d.Method<&BinaryReader::ReadBytes>("ReadBytes", kVirtual).Params({"count"});
    d.Method<&BinaryReader::Read>("Read", kVirtual).Params({"buffer", "index", "count"});
}
MANAGED_CLASS_DEFINE(BinaryReader)

BinaryReader::BinaryReader(Stream* input) : BinaryReader(input, Encoding::GetUTF8().Get())
{
}

BinaryReader::BinaryReader(Stream* input, Encoding* encoding) : m_Stream(input), m_Encoding(encoding)
{
    if (input == nullptr)
        RaiseArgumentNullException("input");
    if (encoding == nullptr)
        RaiseArgumentNullException("encoding");
}

Stream* BinaryReader::EnsureOpen() const
{
    if (!m_Stream)
        RaiseObjectDisposedException("BinaryReader");
    return m_Stream.Get();
}

void BinaryReader::Close()
{
    if (m_Stream)
        m_Stream->Close();
    m_Stream = nullptr;
}

void BinaryReader::FillExactly(uint8_t* destination, int32_t count)
{
    Stream* stream = EnsureOpen();
    int32_t filled = 0;
    while (filled < count)
    {
        int32_t n = stream->ReadNative(destination + filled, count - filled);
        if (n <= 0)
            RaiseEndOfStreamException();
        filled += n;
    }
}

uint8_t BinaryReader::ReadByte()
{
    int32_t value = EnsureOpen()->ReadByte();
    if (value < 0)
        RaiseEndOfStreamException();
    return static_cast<uint8_t>(value);
}

uint16_t BinaryReader::ReadUInt16()
{
    uint8_t b[2];
    FillExactly(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t BinaryReader::ReadUInt32()
{
    uint8_t b[4];
    FillExactly(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t BinaryReader::ReadUInt64()
{
    uint8_t b[8];
    FillExactly(b, 8);
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | b[i];
    return value;
}

Ref<Array<uint8_t>> BinaryReader::ReadBytes(int32_t count)
{
    if (count < 0)
        RaiseArgumentOutOfRangeException("count", "Non-negative number required.");
    Ref<Stream> stream = EnsureOpen();
    // The result never exceeds what the stream still holds, so a count read
    // from a file cannot force a large allocation.
    int64_t remaining = stream->GetLength() - stream->GetPosition();
    int32_t size = remaining < count ? static_cast<int32_t>(remaining < 0 ? 0 : remaining) : count;
    Ref<Array<uint8_t>> result = NewArray<uint8_t>(size);
    int32_t filled = 0;
    while (filled < size)
    {
        int32_t n = stream->Read(result.Get(), filled, size - filled);
        if (n <= 0)
            break;
        filled += n;
    }
    if (filled == size)
        return result;
    Ref<Array<uint8_t>> shorter = NewArray<uint8_t>(filled);
    for (int32_t i = 0; i < filled; ++i)
        (*shorter)[i] = (*result)[i];
    return shorter;
}

int32_t BinaryReader::Read(Array<uint8_t>* buffer, int32_t index, int32_t count)
{
    Stream* stream = EnsureOpen();
    int32_t total = stream->Read(buffer, index, count);
    if (total <= 0)
        return 0;
    while (total < count)
    {
        int32_t n = stream->Read(buffer, index + total, count - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

void BinaryWriter::Describe(ClassBuilder<BinaryWriter>& d)
{
    d.Name("System.IO", "BinaryWriter", kCorlibFileName).Serializable();
    d.Field("OutStream", &BinaryWriter::m_Stream, kFieldFamily);
    d.Field("_encoding", &BinaryWriter::m_Encoding, kFieldPrivate);
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Property<&BinaryWriter::GetBaseStream>("BaseStream");
    d.Method<&BinaryWriter::Close>("Close", kVirtual);
    d.Method<&BinaryWriter::Flush>("Flush", kVirtual);
    d.Method<&BinaryWriter::Seek>("Seek", kVirtual).Params({"offset", "origin"});
    d.Method<void(uint8_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(int16_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(uint16_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(int32_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(uint32_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(int64_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(uint64_t), &BinaryWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(const Array<uint8_t>*, int32_t, int32_t), &BinaryWriter::Write>("Write", kVirtual).Params({"buffer", "index", "count"});
}
MANAGED_CLASS_DEFINE(BinaryWriter)

BinaryWriter::BinaryWriter(Stream* output) : BinaryWriter(output, Encoding::GetUTF8().Get())
{
}

BinaryWriter::BinaryWriter(Stream* output, Encoding* encoding) : m_Stream(output), m_Encoding(encoding)
{
    if (output == nullptr)
        RaiseArgumentNullException("output");
    if (encoding == nullptr)
        RaiseArgumentNullException("encoding");
}

Stream* BinaryWriter::EnsureOpen() const
{
    if (!m_Stream)
        RaiseObjectDisposedException("BinaryWriter");
    return m_Stream.Get();
}

void BinaryWriter::Close()
{
    if (m_Stream)
        m_Stream->Close();
    m_Stream = nullptr;
}

void BinaryWriter::Flush()
{
    EnsureOpen()->Flush();
}

int64_t BinaryWriter::Seek(int32_t offset, SeekOrigin origin)
{
    return EnsureOpen()->Seek(offset, origin);
}

void BinaryWriter::WriteLittleEndian(uint64_t value, int32_t size)
{
    uint8_t bytes[8];
    for (int32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    EnsureOpen()->WriteNative(bytes, size);
}

void BinaryWriter::Write(uint8_t value)
{
    EnsureOpen()->WriteByte(value);
}

void BinaryWriter::Write(uint16_t value)
{
    WriteLittleEndian(value, 2);
}

void BinaryWriter::Write(uint32_t value)
{
    WriteLittleEndian(value, 4);
}

void BinaryWriter::Write(uint64_t value)
{
    WriteLittleEndian(value, 8);
}

void BinaryWriter::Write(const Array<uint8_t>* buffer)
{
    if (buffer == nullptr)
        RaiseArgumentNullException("buffer");
    EnsureOpen()->Write(buffer, 0, buffer->GetLength());
}

void BinaryWriter::Write(const Array<uint8_t>* buffer, int32_t index, int32_t count)
{
    EnsureOpen()->Write(buffer, index, count);
}
} // namespace managed
