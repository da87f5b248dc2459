/*
 * Converts between four-character codes and 32-bit values, and reads and writes the size-prefixed
 * elements of RIFF streams. The parser pulls each header through the locked reader, which works
 * from a position the caller owns, and hands the element to the delegate for its kind; a container
 * is entered or stepped over as that delegate answers, so the walk needs no stack. The writer does
 * need one: it leaves a zero where a size belongs, remembers the place and fills it in when the
 * element ends, so its stream must be seekable and elements end innermost first.
 */
#include "App/Media/Movies/Riff.h"

#include <cstring>

#include "App/Media/Movies/AviLayout.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/Describe.h"

namespace MovieKit
{
using managed::kFieldPrivate;
using managed::kMethodPublic;
using managed::kMethodStatic;

void FourCC::Describe(managed::ClassBuilder<FourCC>& d)
{
    d.Name(kNamespace, "FourCC", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Method<&FourCC::ToText>("ToText", kMethodPublic | kMethodStatic).Params({"value"});
    d.Method<&FourCC::FromText>("FromText", kMethodPublic | kMethodStatic).Params({"text"});
    d.Method<&FourCC::FromChars>("FromChars", kMethodPublic | kMethodStatic).Params({"chars"});
    d.Method<&FourCC::FromBytes>("FromBytes", kMethodPublic | kMethodStatic).Params({"a", "b", "c", "d"});
}
MANAGED_CLASS_DEFINE(FourCC)

Ref<String> FourCC::ToText(uint32_t value)
{
    char16_t units[4];
    for (int i = 0; i < 4; ++i)
        units[i] = static_cast<char16_t>((value >> (8 * i)) & 0xFF);
    return String::CreateFromUTF16(units, 4);
}

namespace
{
// Both text conversions end here, which keeps the length rule and the byte order in one place. The
// first unit lands in the lowest byte: R, I, F, F (0x52, 0x49, 0x46, 0x46) becomes 0x46464952.
uint32_t FourCCFromUnits(const char16_t* units, int32_t length)
{
    if (length != 4)
    {
        core::string text = String::ToUTF8(String::CreateFromUTF16(units, length).Get());
        RaiseRiffFormatError(Messages::kNotAFourCC, text.c_str());
    }
    return uint32_t(units[0]) | uint32_t(units[1]) << 8 | uint32_t(units[2]) << 16 | uint32_t(units[3]) << 24;
}
} // namespace

uint32_t FourCC::FromText(String* text)
{
    if (text == nullptr)
        managed::RaiseArgumentNullException("text");
    return FourCCFromUnits(text->GetChars(), text->GetLength());
}

uint32_t FourCC::FromChars(const Array<char16_t>* chars)
{
    if (chars == nullptr)
        managed::RaiseArgumentNullException("chars");
    return FourCCFromUnits(chars->Data(), chars->GetLength());
}

// Bytes outside 32 to 126 show as '?', so any value makes a printable message argument: 0x41,
// 0x00, 0x42, 0x80 give A?B?. A byte of 0x80 or more fails the test whether char is signed (below
// 32) or unsigned (above 126).
FourCCText::FourCCText(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        char c = static_cast<char>((value >> (8 * i)) & 0xFF);
        text[i] = (c >= 32 && c < 127) ? c : '?';
    }
    text[4] = 0;
}

void LockedBinaryReader::Describe(managed::ClassBuilder<LockedBinaryReader>& d)
{
    d.Name(kNamespace, "LockedBinaryReader", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("m_Lock", &LockedBinaryReader::m_Lock, kFieldPrivate);
    d.Field("m_Reader", &LockedBinaryReader::m_Reader, kFieldPrivate);
    d.Method<&LockedBinaryReader::Close>("Close");
    d.Property<&LockedBinaryReader::GetLength>("Length");
    d.Method<&LockedBinaryReader::BytesAvailable>("BytesAvailable").Params({"position"});
}
MANAGED_CLASS_DEFINE(LockedBinaryReader)

LockedBinaryReader::LockedBinaryReader(managed::Stream* stream) : LockedBinaryReader(stream, managed::Encoding::GetUTF8().Get())
{
}

LockedBinaryReader::LockedBinaryReader(managed::Stream* stream, managed::Encoding* encoding)
    : m_Lock(managed::New<managed::Object>()), m_Reader(managed::New<managed::BinaryReader>(stream, encoding))
{
}

// Taking the lock lets a read in progress on another thread finish before the stream is closed.
void LockedBinaryReader::Close()
{
    managed::MonitorScope lock(m_Lock.Get());
    if (m_Reader)
        m_Reader->Close();
}

int64_t LockedBinaryReader::GetLength()
{
    managed::MonitorScope lock(m_Lock.Get());
    return m_Reader->GetBaseStream()->GetLength();
}

// The typed and block reads all run through here. Seek and read must share one hold of the lock,
// or another thread could move the stream between them.
template <class F> auto LockedBinaryReader::Positioned(int64_t& position, F read)
{
    managed::MonitorScope lock(m_Lock.Get());
    managed::Stream* stream = m_Reader->GetBaseStream().Get();
    stream->Seek(position, managed::SeekOrigin::Begin);
    // The destructor stores the stream's position on a normal return and on a raise alike. Being
    // declared after lock, capture is destroyed before it, so the position is still read under the
    // lock.
    struct Capture
    {
        managed::Stream* stream;
        int64_t& position;
        ~Capture() { position = stream->GetPosition(); }
    } capture{stream, position};
    return read(m_Reader.Get());
}

uint8_t LockedBinaryReader::ReadByte(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadByte(); });
}
int8_t LockedBinaryReader::ReadSByte(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadSByte(); });
}
int16_t LockedBinaryReader::ReadInt16(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadInt16(); });
}
uint16_t LockedBinaryReader::ReadUInt16(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadUInt16(); });
}
int32_t LockedBinaryReader::ReadInt32(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadInt32(); });
}
uint32_t LockedBinaryReader::ReadUInt32(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadUInt32(); });
}
int64_t LockedBinaryReader::ReadInt64(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadInt64(); });
}
uint64_t LockedBinaryReader::ReadUInt64(int64_t& position)
{
    return Positioned(position, [](managed::BinaryReader* r) { return r->ReadUInt64(); });
}

Ref<Array<uint8_t>> LockedBinaryReader::ReadBytes(int64_t& position, int32_t count)
{
    return Positioned(position, [count](managed::BinaryReader* r) { return r->ReadBytes(count); });
}

int32_t LockedBinaryReader::Read(int64_t& position, Array<uint8_t>* buffer, int32_t index, int32_t count)
{
    return Positioned(position, [&](managed::BinaryReader* r) { return r->Read(buffer, index, count); });
}

int32_t LockedBinaryReader::Read(int64_t& position, Array<uint32_t>* buffer, int32_t index, int32_t count)
{
    if (buffer == nullptr)
        managed::RaiseArgumentNullException("buffer");
    // The sum is taken in 64 bits, so a large index plus a large count cannot wrap round and pass
    // the test.
    if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > buffer->GetLength())
        managed::RaiseArgumentException("Offset and length were out of bounds for the array.");
    return Positioned(position, [&](managed::BinaryReader* r) {
        int32_t stored = 0;
        try
        {
            for (; stored < count; ++stored)
                buffer->Data()[index + stored] = r->ReadUInt32();
        }
        catch (const managed::ManagedException& e)
        {
            // Running out of data is a normal way to stop: with 10 bytes left and a count of 4,
            // two values are stored and 2 is returned. Other exceptions go on to the caller.
            if (!managed::As<managed::EndOfStreamException>(e.GetException().Get()))
                throw;
        }
        return stored;
    });
}

void RiffChunkParser::Describe(managed::ClassBuilder<RiffChunkParser>& d)
{
    d.Name(kNamespace, "RiffChunkParser", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("m_Position", &RiffChunkParser::m_Position, kFieldPrivate);
    d.Field("m_Reader", &RiffChunkParser::m_Reader, kFieldPrivate);
    d.Field("m_FirstFourCC", &RiffChunkParser::m_FirstFourCC, kFieldPrivate);
    d.Property<&RiffChunkParser::GetPosition>("Position");
    d.Method<&RiffChunkParser::ReadNext>("ReadNext").Params({"chunkHandler", "listHandler", "formHandler"});
}
MANAGED_CLASS_DEFINE(RiffChunkParser)

RiffChunkParser::RiffChunkParser(LockedBinaryReader* reader) : m_Reader(reader)
{
    if (reader == nullptr)
        managed::RaiseArgumentNullException("reader");
    if (reader->GetLength() < 4)
        RaiseRiffFormatError(Messages::kNotRiff, "", 0u);
    // The FourCC is read through a local position, so m_Position stays 0 and the first ReadNext
    // meets the outer RIFF header as an ordinary form.
    int64_t start = 0;
    m_FirstFourCC = reader->ReadUInt32(start);
    if (m_FirstFourCC != kFourCC_RIFF && m_FirstFourCC != kFourCC_RIFX)
        RaiseRiffFormatError(Messages::kNotRiff, FourCCText(m_FirstFourCC).text, m_FirstFourCC);
}

bool RiffChunkParser::ReadNext(RiffChunkHandler* chunkHandler, RiffListHandler* listHandler, RiffFormHandler* formHandler)
{
    // A header takes 8 bytes, 4 of id and 4 of size; a shorter tail ends the walk without an
    // error.
    if (m_Reader->BytesAvailable(m_Position) < 8)
        return false;
    uint32_t id = m_Reader->ReadUInt32(m_Position);
    int32_t size = m_Reader->ReadInt32(m_Position);
    // Sizes past 2^31 - 1 read negative: refused, so that no step moves back.
    if (size < 0)
        RaiseRiffFormatError(Messages::kNegativeSize, FourCCText(id).text, size);
    // Measured after the header, so it compares with size directly. The pad byte is not demanded:
    // if a last chunk of odd size lacks it, the position ends one past the stream, BytesAvailable
    // gives -1 and the next call returns false.
    int64_t remaining = m_Reader->BytesAvailable(m_Position);
    if (remaining < size)
        RaiseRiffFormatError(Messages::kElementPastEnd, FourCCText(id).text, size, static_cast<long long>(remaining));
    bool isForm = id == kFourCC_RIFF || id == kFourCC_RIFX;
    if (isForm || id == kFourCC_LIST)
    {
        if (size < 4)
            RaiseRiffFormatError(Messages::kListTooSmall, FourCCText(id).text, size);
        uint32_t type = m_Reader->ReadUInt32(m_Position);
        int64_t contentStart = m_Position;
        // Without a handler the walk goes inside, so the container's children come up in the next
        // calls.
        bool inside = true;
        if (isForm && formHandler != nullptr)
            inside = formHandler->Invoke(this, type, size - 4);
        else if (!isForm && listHandler != nullptr)
            inside = listHandler->Invoke(this, type, size - 4);
        // The type has already used 4 of the size bytes, hence the - 4 when skipping: a LIST at 12
        // with size 20 has its type at 20 and its content at 24, and is left at 40.
        m_Position = inside ? contentStart : contentStart + size - 4;
        return true;
    }
    // Chunk data is padded to an even length that the size field leaves out: size 5 moves the walk
    // on by 6.
    int32_t padded = size + (size & 1);
    int64_t dataStart = m_Position;
    if (chunkHandler != nullptr)
        chunkHandler->Invoke(this, id, size, padded);
    // The handler reads through the parser's position; the walk moves on
    // from the chunk's data whatever it read.
    m_Position = dataStart + padded;
    return true;
}

void RiffChunkWriter::Describe(managed::ClassBuilder<RiffChunkWriter>& d)
{
    d.Name(kNamespace, "RiffChunkWriter", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("m_Writer", &RiffChunkWriter::m_Writer, kFieldPrivate);
    d.Field("m_OpenElements", &RiffChunkWriter::m_OpenElements, kFieldPrivate);
    d.Method<&RiffChunkWriter::BeginList>("BeginList").Params({"id", "type"});
    d.Method<&RiffChunkWriter::BeginRiff>("BeginRiff").Params({"type"});
    d.Method<&RiffChunkWriter::BeginListOf>("BeginListOf").Params({"type"});
    d.Method<&RiffChunkWriter::BeginChunk>("BeginChunk").Params({"id"});
    d.Method<&RiffChunkWriter::End>("End");
    d.Method<&RiffChunkWriter::WriteChunk>("WriteChunk").Params({"id", "data", "size"});
    d.Property<&RiffChunkWriter::CurrentElementBytes>("CurrentElementBytes");
    d.Method<&RiffChunkWriter::Close>("Close");
}
MANAGED_CLASS_DEFINE(RiffChunkWriter)

RiffChunkWriter::RiffChunkWriter(managed::Stream* stream) : RiffChunkWriter(managed::New<managed::BinaryWriter>(stream).Get())
{
}

RiffChunkWriter::RiffChunkWriter(managed::BinaryWriter* writer)
    : m_Writer(writer), m_OpenElements(managed::New<managed::Collections::Generic::List<int64_t>>())
{
    if (writer == nullptr)
        managed::RaiseArgumentNullException("writer");
}

int64_t RiffChunkWriter::StreamPosition()
{
    return m_Writer->GetBaseStream()->GetPosition();
}

void RiffChunkWriter::BeginList(uint32_t id, uint32_t type)
{
    BeginChunk(id);
    m_Writer->Write(type);
}

void RiffChunkWriter::BeginRiff(uint32_t type)
{
    BeginList(kFourCC_RIFF, type);
}

void RiffChunkWriter::BeginListOf(uint32_t type)
{
    BeginList(kFourCC_LIST, type);
}

// The position is taken after the id and before the placeholder, so the stack entry points at the
// size field that End fills in.
void RiffChunkWriter::BeginChunk(uint32_t id)
{
    m_Writer->Write(id);
    m_OpenElements->Add(StreamPosition());
    m_Writer->Write(int32_t(0));
}

// A chunk with its size field at 4 and 5 data bytes ends at 13, so a is 9 and pad is 1. The pad is
// written, the stream goes back 10 to 4, the size 5 is stored, and a move of 6 from 8 returns to
// 14.
void RiffChunkWriter::End()
{
    int32_t top = m_OpenElements->GetCount() - 1;
    if (top < 0)
        managed::RaiseInvalidOperationException("No RIFF element is open.");
    int64_t sizeField = m_OpenElements->GetItem(top);
    m_OpenElements->RemoveAt(top);
    managed::Stream* stream = m_Writer->GetBaseStream().Get();
    int64_t a = stream->GetPosition() - sizeField;
    if (a > 0x7FFFFFFF)
        RaiseRiffSizeError(Messages::kElementTooLarge, static_cast<long long>(a));
    // The size field adds 4 to a, which leaves the parity of the data unchanged. The pad is not in
    // this element's size but does count in that of the enclosing element.
    int32_t pad = static_cast<int32_t>(a & 1);
    if (pad)
        m_Writer->Write(uint8_t(0));
    // The two seeks and the 4-byte write between them must cancel out, so that the next sibling
    // starts at this element's end.
    stream->Seek(-(a + pad), managed::SeekOrigin::Current);
    m_Writer->Write(static_cast<int32_t>(a - 4));
    stream->Seek(a + pad - 4, managed::SeekOrigin::Current);
}

// The size is known in advance, so the chunk is written straight through and never enters the
// stack. Its bytes still count in the open element around it, whose size comes from stream
// positions.
void RiffChunkWriter::WriteChunk(uint32_t id, const Array<uint8_t>* data, int32_t size)
{
    if (data == nullptr)
        managed::RaiseArgumentNullException("data");
    if (size < 0)
        size = data->GetLength();
    if (size > data->GetLength())
        RaiseKitArgumentError(Messages::kWriteChunkSize, size, data->GetLength());
    m_Writer->Write(id);
    m_Writer->Write(size);
    m_Writer->Write(data, 0, size);
    if (size & 1)
        m_Writer->Write(uint8_t(0));
}

int64_t RiffChunkWriter::CurrentElementBytes()
{
    // Right after BeginList this gives 8, the size field plus the type; with nothing open it is 0.
    int32_t top = m_OpenElements->GetCount() - 1;
    if (top < 0)
        return 0;
    return StreamPosition() - m_OpenElements->GetItem(top);
}

// The elements must be ended before the writer is closed, because End seeks back to patch their
// sizes.
void RiffChunkWriter::Close()
{
    while (m_OpenElements->GetCount() > 0)
        End();
    m_Writer->Close();
}
} // namespace MovieKit
