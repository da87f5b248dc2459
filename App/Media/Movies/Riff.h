#pragma once

#include <cstdint>

#include "App/Media/Movies/MovieErrors.h"
#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"

namespace MovieKit
{
using managed::Array;
using managed::Ref;
using managed::String;

// FourCC conversions: a FourCC is four characters, the first in the lowest
// byte of a 32-bit little-endian value.
class FourCC final : public managed::Object
{
    MANAGED_CLASS(FourCC, managed::Object)

public:
    static Ref<String> ToText(uint32_t value);
    // Exactly 4 characters, else RiffFormatError naming the text.
    static uint32_t FromText(String* text);
    static uint32_t FromChars(const Array<char16_t>* chars);
    static int32_t FromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return static_cast<int32_t>(a | b << 8 | c << 16 | uint32_t(d) << 24); }

private:
    FourCC() = default;
};

// The four characters of a FourCC as a C string, for messages.
struct FourCCText
{
    explicit FourCCText(uint32_t value);
    char text[5];
};

// A little-endian reader that many threads may share: it has no position of
// its own; every read seeks to the caller's position, reads and stores the
// new position, all under one lock (released also when the read raises).
class LockedBinaryReader final : public managed::Object
{
    MANAGED_CLASS(LockedBinaryReader, managed::Object)

public:
    LockedBinaryReader() = default;
    explicit LockedBinaryReader(managed::Stream* stream);
    LockedBinaryReader(managed::Stream* stream, managed::Encoding* encoding);

    void Close();
    int64_t GetLength();
    int64_t BytesAvailable(int64_t position) { return GetLength() - position; }

    uint8_t ReadByte(int64_t& position);
    int8_t ReadSByte(int64_t& position);
    int16_t ReadInt16(int64_t& position);
    uint16_t ReadUInt16(int64_t& position);
    int32_t ReadInt32(int64_t& position);
    uint32_t ReadUInt32(int64_t& position);
    int64_t ReadInt64(int64_t& position);
    uint64_t ReadUInt64(int64_t& position);
    Ref<Array<uint8_t>> ReadBytes(int64_t& position, int32_t count);
    // Up to count bytes into buffer at index; position advances by the number read.
    int32_t Read(int64_t& position, Array<uint8_t>* buffer, int32_t index, int32_t count);
    // Up to count u32 values into buffer at index, stopping at the end of
    // the stream; the number stored. The lock is taken once.
    int32_t Read(int64_t& position, Array<uint32_t>* buffer, int32_t index, int32_t count);

private:
    template <class F> auto Positioned(int64_t& position, F read);

    Ref<managed::Object> m_Lock;
    Ref<managed::BinaryReader> m_Reader;
};

class RiffChunkParser;

namespace delegate_tags
{
struct RiffFormHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kNamespace, "RiffFormHandler", kAppAssemblyFileName); }
};
struct RiffListHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kNamespace, "RiffListHandler", kAppAssemblyFileName); }
};
struct RiffChunkHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kNamespace, "RiffChunkHandler", kAppAssemblyFileName); }
};
} // namespace delegate_tags

// (parser, form type, size - 4): true continues inside the form.
using RiffFormHandler = managed::DelegateOf<delegate_tags::RiffFormHandlerTag, bool(RiffChunkParser*, uint32_t, int32_t)>;
// (parser, list type, size - 4): true continues inside the list.
using RiffListHandler = managed::DelegateOf<delegate_tags::RiffListHandlerTag, bool(RiffChunkParser*, uint32_t, int32_t)>;
// (parser, chunk FourCC, size, size rounded up to even).
using RiffChunkHandler = managed::DelegateOf<delegate_tags::RiffChunkHandlerTag, void(RiffChunkParser*, uint32_t, int32_t, int32_t)>;

// A flat RIFF walker: one element per ReadNext, handlers called with the
// position just after the element's header (after the type of a form or
// list). It keeps no nesting; every step moves the position forward.
class RiffChunkParser final : public managed::Object
{
    MANAGED_CLASS(RiffChunkParser, managed::Object)

public:
    RiffChunkParser() = default;
    // The stream must begin with 'RIFF' or 'RIFX', else RiffFormatError.
    explicit RiffChunkParser(LockedBinaryReader* reader);

    int64_t GetPosition() const { return m_Position; }
    LockedBinaryReader* GetReader() const { return m_Reader.Get(); }
    uint32_t GetFirstFourCC() const { return m_FirstFourCC; }
    // False once fewer than 8 bytes remain.
    bool ReadNext(RiffChunkHandler* chunkHandler, RiffListHandler* listHandler, RiffFormHandler* formHandler);

private:
    int64_t m_Position = 0;
    Ref<LockedBinaryReader> m_Reader;
    uint32_t m_FirstFourCC = 0;
};

// Writes RIFF lists and chunks, back-patching each size from a stack of the
// open elements' size-field positions.
class RiffChunkWriter final : public managed::Object
{
    MANAGED_CLASS(RiffChunkWriter, managed::Object)

public:
    RiffChunkWriter() = default;
    explicit RiffChunkWriter(managed::Stream* stream);
    explicit RiffChunkWriter(managed::BinaryWriter* writer);

    managed::BinaryWriter* Writer() const { return m_Writer.Get(); }
    void BeginList(uint32_t id, uint32_t type);
    void BeginRiff(uint32_t type);
    void BeginListOf(uint32_t type);
    void BeginChunk(uint32_t id);
    // Ends the innermost open element; past 0x7FFFFFFF bytes RiffSizeError.
    void End();
    // A whole chunk; a negative size means the whole array, one past it is
    // the argument error (nothing written).
    void WriteChunk(uint32_t id, const Array<uint8_t>* data, int32_t size);
    // Bytes since the innermost open element's size field (its size so far + 4).
    int64_t CurrentElementBytes();
    // Ends every open element, closes the writer and the stream.
    void Close();

private:
    int64_t StreamPosition();

    Ref<managed::BinaryWriter> m_Writer;
    Ref<managed::Collections::Generic::List<int64_t>> m_OpenElements;
};
} // namespace MovieKit
