#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{
// System.IO.SeekOrigin.
enum class SeekOrigin : int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};
} // namespace managed

MANAGED_ENUM(managed::SeekOrigin)

namespace managed
{
// System.IO.IOException: a read, write or seek the stream could not do.
class IOException : public SystemException
{
    MANAGED_EXCEPTION_CLASS(IOException, SystemException)
protected:
    core::string GetDefaultMessage() override;
};

// System.IO.EndOfStreamException: a read wanted bytes past the end.
class EndOfStreamException : public IOException
{
    MANAGED_EXCEPTION_CLASS(EndOfStreamException, IOException)
protected:
    core::string GetDefaultMessage() override;
};

[[noreturn]] void RaiseIOException(const char* message);
[[noreturn]] void RaiseEndOfStreamException();

// System.IO.Stream: bytes read and written at a position. Buffer arguments
// are checked once here (null: System.ArgumentNullException; offset or
// count outside the array: System.ArgumentException), so subclasses see
// only ranges that lie inside their array. A closed stream raises
// System.ObjectDisposedException.
class Stream : public Object
{
    MANAGED_CLASS(Stream, Object)

public:
    // Reads up to count bytes into buffer at offset; 0 at the end.
    int32_t Read(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void Write(const Array<uint8_t>* buffer, int32_t offset, int32_t count);
    // -1 at the end.
    int32_t ReadByte();
    void WriteByte(uint8_t value);
    // The same for native memory (C++ callers such as the binary reader and
    // writer, which would otherwise need a managed array per value).
    int32_t ReadNative(uint8_t* destination, int32_t count) { return count <= 0 ? 0 : ReadCore(destination, count); }
    void WriteNative(const uint8_t* source, int32_t count)
    {
        if (count > 0)
            WriteCore(source, count);
    }
    // Whether the stream can be read and can seek (CanRead, CanSeek).
    virtual bool GetCanRead() { return true; }
    virtual bool GetCanSeek() { return true; }
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t GetLength() = 0;
    virtual void SetLength(int64_t length) = 0;
    int64_t GetPosition() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
    virtual void Flush() {}
    // Closing twice does nothing.
    virtual void Close() {}
    void Dispose() { Close(); }

protected:
    virtual int32_t ReadCore(uint8_t* destination, int32_t count) = 0;
    virtual void WriteCore(const uint8_t* source, int32_t count) = 0;
    // The new position of a seek, refusing one before the start.
    static int64_t SeekTarget(int64_t offset, SeekOrigin origin, int64_t position, int64_t length);
};

// System.IO.MemoryStream: a growable byte array. Writing past the end grows
// it (doubling, at least 256 bytes), filling any gap with zeros.
class MemoryStream final : public Stream
{
    MANAGED_CLASS(MemoryStream, Stream)

public:
    MemoryStream() = default;
    // A stream over a copy of the bytes, positioned at 0.
    explicit MemoryStream(const Array<uint8_t>* bytes);

    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetLength() override;
    void SetLength(int64_t length) override;
    void Close() override { m_Closed = true; }
    // The bytes from 0 to the length, copied.
    Ref<Array<uint8_t>> ToArray() const;

protected:
    int32_t ReadCore(uint8_t* destination, int32_t count) override;
    void WriteCore(const uint8_t* source, int32_t count) override;

private:
    void EnsureOpen() const;
    void EnsureCapacity(int64_t needed);

    Ref<Array<uint8_t>> m_Buffer;
    int64_t m_Length = 0;
    int64_t m_Position = 0;
    bool m_Closed = false;
};

// System.IO.FileMode, as far as the kit opens files.
enum class FileMode : int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
};
} // namespace managed

MANAGED_ENUM(managed::FileMode)

namespace managed
{
// System.IO.FileStream: a file opened for reading and writing (Open: read
// only). A file that cannot be opened raises System.IO.IOException naming the
// path and the system's reason.
class FileStream final : public Stream
{
    MANAGED_CLASS(FileStream, Stream)

public:
    FileStream() = default;
    FileStream(String* path, FileMode mode);
    ~FileStream() override;

    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetLength() override;
    void SetLength(int64_t length) override;
    void Close() override;
    Ref<String> GetName() const { return m_Name; }

protected:
    int32_t ReadCore(uint8_t* destination, int32_t count) override;
    void WriteCore(const uint8_t* source, int32_t count) override;

private:
    int32_t Descriptor() const;

    Ref<String> m_Name;
    int32_t m_Descriptor = -1;
};

// System.IO.BufferedStream: reads of another stream through a buffer; one
// read of the inner stream fills it when it runs empty, a read as large as the
// buffer goes straight through. Writes and seeks first give the unread
// buffered bytes back to the inner stream's position.
class BufferedStream final : public Stream
{
    MANAGED_CLASS(BufferedStream, Stream)

public:
    BufferedStream() = default;
    // A null stream raises System.ArgumentNullException, a size of 0 or less
    // System.ArgumentOutOfRangeException.
    BufferedStream(Stream* stream, int32_t bufferSize);

    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetLength() override;
    void SetLength(int64_t length) override;
    void Flush() override;
    void Close() override;
    Ref<Stream> GetUnderlyingStream() const { return m_Stream; }

protected:
    int32_t ReadCore(uint8_t* destination, int32_t count) override;
    void WriteCore(const uint8_t* source, int32_t count) override;

private:
    Stream* EnsureOpen() const;
    void DropReadBuffer();

    Ref<Stream> m_Stream;
    Ref<Array<uint8_t>> m_Buffer;
    int32_t m_ReadPosition = 0;
    int32_t m_ReadLength = 0;
};
} // namespace managed
