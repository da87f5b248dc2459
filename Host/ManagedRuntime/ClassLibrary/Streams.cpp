/*
 * Implements byte streams over memory, over a POSIX file descriptor and over another stream with a
 * read buffer. The public array calls on Stream check their range and then hand raw pointers to
 * the virtual ReadCore and WriteCore, which each concrete stream supplies. SeekTarget holds the
 * seek arithmetic shared by the memory and file streams. The buffered stream reads ahead of its
 * caller, so it must move the inner stream back before it writes, seeks or changes the length.
 * Failures surface as managed exceptions, with the system's error text for file calls.
 */
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/MemberwiseClone.h"
#include "Runtime/Utilities/StringFormat.h"

void managed::ClassOf<managed::SeekOrigin>::Describe(ClassBuilder<managed::SeekOrigin>& d)
{
    d.Name("System.IO", "SeekOrigin", managed::kCorlibFileName);
}
MANAGED_ENUM_DEFINE(managed::SeekOrigin)

void managed::ClassOf<managed::FileMode>::Describe(ClassBuilder<managed::FileMode>& d)
{
    d.Name("System.IO", "FileMode", managed::kCorlibFileName);
}
MANAGED_ENUM_DEFINE(managed::FileMode)

namespace managed
{
void IOException::Describe(ClassBuilder<IOException>& d)
{
    d.Name("System.IO", "IOException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(IOException)

core::string IOException::GetDefaultMessage()
{
    return "I/O error occurred.";
}

void EndOfStreamException::Describe(ClassBuilder<EndOfStreamException>& d)
{
    d.Name("System.IO", "EndOfStreamException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(EndOfStreamException)

core::string EndOfStreamException::GetDefaultMessage()
{
    return "Unable to read beyond the end of the stream.";
}

void RaiseIOException(const char* message)
{
    Raise<IOException>(message);
}

void RaiseEndOfStreamException()
{
    Raise<EndOfStreamException>(nullptr);
}

namespace
{
// The range shared by Read and Write. An offset equal to the length passes if the count is 0.
void CheckStreamRange(const ArrayBase* buffer, int32_t offset, int32_t count)
{
    if (buffer == nullptr)
        RaiseArgumentNullException("buffer");
    // The sum is taken in 64 bits: offset 2147483647 with count 1 would overflow 32 bits and could
    // slip past the comparison.
    if (offset < 0 || count < 0 || static_cast<int64_t>(offset) + count > buffer->GetLength())
        RaiseArgumentException("Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection.");
}
} // namespace

void Stream::Describe(ClassBuilder<Stream>& d)
{
    d.Name("System.IO", "Stream", kCorlibFileName).Serializable();
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Method<&Stream::Read>("Read", kVirtual).Params({"buffer", "offset", "count"});
    d.Method<&Stream::Write>("Write", kVirtual).Params({"buffer", "offset", "count"});
    d.Method<&Stream::ReadByte>("ReadByte", kVirtual);
    d.Method<&Stream::WriteByte>("WriteByte", kVirtual).Params({"value"});
    d.Method<&Stream::Seek>("Seek", kVirtual).Params({"offset", "origin"});
    d.Method<&Stream::SetLength>("SetLength", kVirtual).Params({"value"});
    d.Method<&Stream::Flush>("Flush", kVirtual);
    d.Method<&Stream::Close>("Close", kVirtual);
    d.Method<&Stream::Dispose>("Dispose");
    d.Property<&Stream::GetLength>("Length");
    d.Property<&Stream::GetPosition, &Stream::SetPosition>("Position");
    d.Property<&Stream::GetCanRead>("CanRead");
    d.Property<&Stream::GetCanSeek>("CanSeek");
}
MANAGED_CLASS_DEFINE(Stream)

int32_t Stream::Read(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckStreamRange(buffer, offset, count);
    // A count of 0 is answered here, so ReadCore gets a positive count from this path and its 0
    // can mean the end of the stream.
    return count == 0 ? 0 : ReadCore(buffer->Data() + offset, count);
}

void Stream::Write(const Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckStreamRange(buffer, offset, count);
    if (count > 0)
        WriteCore(buffer->Data() + offset, count);
}

int32_t Stream::ReadByte()
{
    uint8_t value = 0;
    // The wide return type keeps the byte 255 distinct from -1, which marks the end.
    return ReadCore(&value, 1) == 1 ? value : -1;
}

void Stream::WriteByte(uint8_t value)
{
    WriteCore(&value, 1);
}

// Computes an absolute position from the caller's current position and length and moves nothing
// itself. A target beyond the length is allowed; each stream decides what that means.
int64_t Stream::SeekTarget(int64_t offset, SeekOrigin origin, int64_t position, int64_t length)
{
    int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = position;
    else if (origin == SeekOrigin::End)
        base = length;
    else if (origin != SeekOrigin::Begin)
        RaiseArgumentException("Invalid seek origin.", "origin");
    // The two overflow tests come first, so that the sum is evaluated only when it fits. From base
    // 10, offset -11 gives -1 and raises, while offset -10 gives 0 and passes.
    if ((offset < 0 && base < INT64_MIN - offset) || (offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        RaiseIOException("An attempt was made to move the position before the beginning of the stream.");
    return base + offset;
}

void MemoryStream::Describe(ClassBuilder<MemoryStream>& d)
{
    d.Name("System.IO", "MemoryStream", kCorlibFileName).Serializable();
    d.Field("_buffer", &MemoryStream::m_Buffer, kFieldPrivate);
    d.Field("_length", &MemoryStream::m_Length, kFieldPrivate);
    d.Field("_position", &MemoryStream::m_Position, kFieldPrivate);
    d.Field("_closed", &MemoryStream::m_Closed, kFieldPrivate);
    d.Method<&MemoryStream::ToArray>("ToArray");
}
MANAGED_CLASS_DEFINE(MemoryStream)

MemoryStream::MemoryStream(const Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        RaiseArgumentNullException("buffer");
    // The stream works on its own copy, so later changes to the caller's array do not show.
    // Capacity and length both start at the size of the input.
    m_Buffer = NewArray<uint8_t>(bytes->GetLength());
    if (bytes->GetLength() > 0)
        std::memcpy(m_Buffer->Data(), bytes->Data(), static_cast<size_t>(bytes->GetLength()));
    m_Length = bytes->GetLength();
}

void MemoryStream::EnsureOpen() const
{
    if (m_Closed)
        RaiseObjectDisposedException("MemoryStream");
}

// Makes room for `needed` bytes without changing m_Length or m_Position. The buffer may be null
// before the first growth, which counts as capacity 0.
void MemoryStream::EnsureCapacity(int64_t needed)
{
    int64_t capacity = m_Buffer ? m_Buffer->GetLength() : 0;
    if (needed <= capacity)
        return;
    // Array lengths are 32-bit, which bounds the stream as well.
    if (needed > INT32_MAX)
        RaiseIOException("Stream was too long.");
    // Doubling keeps the number of copies low over many small writes. From capacity 0, a need of
    // 10 gives 256; from 256, a need of 1000 gives 1000, since 512 is too small.
    int64_t grown = capacity < 128 ? 256 : capacity * 2;
    if (grown < needed)
        grown = needed;
    // The cap cannot fall below `needed`, which was checked against the same limit above.
    if (grown > INT32_MAX)
        grown = INT32_MAX;
    Ref<Array<uint8_t>> buffer = NewArray<uint8_t>(static_cast<int32_t>(grown));
    if (m_Length > 0)
        std::memcpy(buffer->Data(), m_Buffer->Data(), static_cast<size_t>(m_Length));
    m_Buffer = buffer;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    EnsureOpen();
    // The position may land past the length; the length stays as it is until a write fills the
    // gap.
    m_Position = SeekTarget(offset, origin, m_Position, m_Length);
    return m_Position;
}

int64_t MemoryStream::GetLength()
{
    EnsureOpen();
    return m_Length;
}

void MemoryStream::SetLength(int64_t length)
{
    EnsureOpen();
    if (length < 0 || length > INT32_MAX)
        RaiseArgumentOutOfRangeException("value", "Stream length must be non-negative and less than 2^31 - 1 - origin.");
    EnsureCapacity(length);
    // Bytes past m_Length can be left over from longer content, so they are cleared before they
    // become visible. Shrinking from 10 to 4 and growing back to 10 gives zeros at 4 to 9.
    if (length > m_Length)
        std::memset(m_Buffer->Data() + m_Length, 0, static_cast<size_t>(length - m_Length));
    m_Length = length;
    // Shrinking pulls the position back to the new end.
    if (m_Position > m_Length)
        m_Position = m_Length;
}

// Copies the content from the start whatever the position is, and makes no check that the stream
// is open.
Ref<Array<uint8_t>> MemoryStream::ToArray() const
{
    Ref<Array<uint8_t>> copy = NewArray<uint8_t>(static_cast<int32_t>(m_Length));
    if (m_Length > 0)
        std::memcpy(copy->Data(), m_Buffer->Data(), static_cast<size_t>(m_Length));
    return copy;
}

int32_t MemoryStream::ReadCore(uint8_t* destination, int32_t count)
{
    EnsureOpen();
    // A position past the end, which Seek allows, reads as the end of the stream.
    if (m_Position >= m_Length)
        return 0;
    int64_t available = m_Length - m_Position;
    // A read near the end is short: with 3 bytes left and a count of 8 it returns 3.
    int32_t n = available < count ? static_cast<int32_t>(available) : count;
    std::memcpy(destination, m_Buffer->Data() + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

void MemoryStream::WriteCore(const uint8_t* source, int32_t count)
{
    EnsureOpen();
    int64_t end = m_Position + count;
    // Growth comes before any change of state, so a write that is too long raises with length and
    // position untouched.
    EnsureCapacity(end);
    // Fills the gap left by a seek past the end. With length 3, position 5 and count 2, bytes 3
    // and 4 become zero, the data goes to 5 and 6, and the length becomes 7.
    if (m_Position > m_Length)
        std::memset(m_Buffer->Data() + m_Length, 0, static_cast<size_t>(m_Position - m_Length));
    std::memcpy(m_Buffer->Data() + m_Position, source, static_cast<size_t>(count));
    m_Position = end;
    // Overwriting in the middle leaves the length alone.
    if (end > m_Length)
        m_Length = end;
}

void FileStream::Describe(ClassBuilder<FileStream>& d)
{
    d.Name("System.IO", "FileStream", kCorlibFileName);
    d.Field("_fileName", &FileStream::m_Name, kFieldPrivate);
    d.Field("_handle", &FileStream::m_Descriptor, kFieldPrivate);
    // The descriptor is the stream's own: two streams would close it twice.
    RefuseMemberwiseClone(&d.GetClass());
    d.Property<&FileStream::GetName>("Name");
}
MANAGED_CLASS_DEFINE(FileStream)

FileStream::FileStream(String* path, FileMode mode)
{
    if (path == nullptr)
        RaiseArgumentNullException("path");
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
    int flags = O_RDWR | O_CLOEXEC;
    switch (mode)
    {
    case FileMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileMode::Create: flags |= O_CREAT | O_TRUNC; break;
    // Replaces the flags instead of adding to them: this mode is read-only, the others read and
    // write. It also lacks O_CREAT, so a missing file is an error.
    case FileMode::Open: flags = O_RDONLY | O_CLOEXEC; break;
    case FileMode::OpenOrCreate: flags |= O_CREAT; break;
    default: RaiseArgumentOutOfRangeException("mode");
    }
    core::string utf8 = path->ToUTF8();
    m_Descriptor = ::open(utf8.c_str(), flags, 0644);
    if (m_Descriptor < 0)
        RaiseIOException(Format("Could not open file \"%s\": %s.", utf8.c_str(), std::strerror(errno)).c_str());
    // A folder opens for reading on this system; it is no file to read.
    struct stat info;
    // The descriptor is closed before raising, since the stream will not be handed to anyone who
    // could close it. The error text is chosen by hand because fstat succeeded and set no errno.
    if (::fstat(m_Descriptor, &info) == 0 && S_ISDIR(info.st_mode))
    {
        ::close(m_Descriptor);
        m_Descriptor = -1;
        RaiseIOException(Format("Could not open file \"%s\": %s.", utf8.c_str(), std::strerror(EISDIR)).c_str());
    }
    m_Name = path;
}

// Closes the descriptor if Close has not done so; -1 marks one that is already gone.
FileStream::~FileStream()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
}

// The open check for the file operations: they fetch the descriptor here, so a closed stream
// raises before any system call.
int32_t FileStream::Descriptor() const
{
    if (m_Descriptor < 0)
        RaiseObjectDisposedException("FileStream");
    return m_Descriptor;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    int32_t fd = Descriptor();
    // GetLength moves the file position and puts it back, so the order in which these arguments
    // are evaluated does not matter.
    int64_t target = SeekTarget(offset, origin, ::lseek(fd, 0, SEEK_CUR), GetLength());
    if (::lseek(fd, target, SEEK_SET) < 0)
        RaiseIOException(std::strerror(errno));
    return target;
}

// Finds the size by seeking to the end and then returning to the remembered position, so the
// caller sees no movement.
int64_t FileStream::GetLength()
{
    int32_t fd = Descriptor();
    int64_t here = ::lseek(fd, 0, SEEK_CUR);
    int64_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    if (here < 0 || end < 0)
        RaiseIOException(std::strerror(errno));
    return end;
}

void FileStream::SetLength(int64_t length)
{
    if (length < 0)
        RaiseArgumentOutOfRangeException("value");
    // Growing the file this way fills it with zeros, and the file position stays where it was,
    // even past a new shorter end.
    if (::ftruncate(Descriptor(), length) != 0)
        RaiseIOException(std::strerror(errno));
}

void FileStream::Close()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    // Makes a second Close, and the destructor, do nothing; closing the same number again could
    // hit a file opened since.
    m_Descriptor = -1;
}

int32_t FileStream::ReadCore(uint8_t* destination, int32_t count)
{
    int32_t fd = Descriptor();
    // A read interrupted by a signal before any data arrived is tried again. Otherwise the result
    // may be shorter than `count`, and 0 means the end of the file.
    for (;;)
    {
        ssize_t n = ::read(fd, destination, static_cast<size_t>(count));
        if (n >= 0)
            return static_cast<int32_t>(n);
        if (errno != EINTR)
            RaiseIOException(std::strerror(errno));
    }
}

void FileStream::WriteCore(const uint8_t* source, int32_t count)
{
    int32_t fd = Descriptor();
    // The system may accept part of the data, so the loop goes on with the rest: if 4 of 10 bytes
    // are taken, the next call offers the remaining 6.
    while (count > 0)
    {
        ssize_t n = ::write(fd, source, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseIOException(std::strerror(errno));
        source += n;
        count -= static_cast<int32_t>(n);
    }
}
void BufferedStream::Describe(ClassBuilder<BufferedStream>& d)
{
    d.Name("System.IO", "BufferedStream", kCorlibFileName).Flags(kTypeSealed);
    d.Field("_stream", &BufferedStream::m_Stream, kFieldPrivate);
    d.Field("_buffer", &BufferedStream::m_Buffer, kFieldPrivate);
    d.Field("_readPos", &BufferedStream::m_ReadPosition, kFieldPrivate);
    d.Field("_readLen", &BufferedStream::m_ReadLength, kFieldPrivate);
    d.Property<&BufferedStream::GetUnderlyingStream>("UnderlyingStream");
}
MANAGED_CLASS_DEFINE(BufferedStream)

BufferedStream::BufferedStream(Stream* stream, int32_t bufferSize)
{
    if (stream == nullptr)
        RaiseArgumentNullException("stream");
    if (bufferSize <= 0)
        RaiseArgumentOutOfRangeException("bufferSize", "Positive number required.");
    // The inner stream is shared, not copied, and a null reference later stands for closed.
    m_Stream = stream;
    m_Buffer = Array<uint8_t>::Create(bufferSize);
}

Stream* BufferedStream::EnsureOpen() const
{
    if (!m_Stream)
        Raise<ObjectDisposedException>("Cannot access a closed Stream.");
    return m_Stream.Get();
}

// Gives read-ahead bytes back by seeking the inner stream to where the caller believes it is. With
// 100 bytes buffered and 10 consumed, it seeks by -90. With nothing unread there is no seek, so an
// inner stream that cannot seek still works for plain writing.
void BufferedStream::DropReadBuffer()
{
    const int32_t unread = m_ReadLength - m_ReadPosition;
    m_ReadPosition = 0;
    m_ReadLength = 0;
    if (unread > 0)
        m_Stream->Seek(-unread, SeekOrigin::Current);
}

int32_t BufferedStream::ReadCore(uint8_t* destination, int32_t count)
{
    Stream* inner = EnsureOpen();
    int32_t available = m_ReadLength - m_ReadPosition;
    if (available == 0)
    {
        m_ReadPosition = 0;
        m_ReadLength = 0;
        // A request at least as large as the buffer goes straight to the destination and saves a
        // copy; the buffer stays empty.
        if (count >= m_Buffer->GetLength())
            return inner->ReadNative(destination, count);
        m_ReadLength = inner->ReadNative(m_Buffer->Data(), m_Buffer->GetLength());
        available = m_ReadLength;
        if (available == 0)
            return 0;
    }
    // Serves what is buffered and does not top it up: with 3 bytes left and a count of 8 it
    // returns 3, and the next call refills.
    const int32_t taken = count < available ? count : available;
    std::memcpy(destination, m_Buffer->Data() + m_ReadPosition, static_cast<size_t>(taken));
    m_ReadPosition += taken;
    return taken;
}

// Writes are not buffered. The read-ahead is dropped first, or the data would land after bytes the
// caller has not read yet.
void BufferedStream::WriteCore(const uint8_t* source, int32_t count)
{
    Stream* inner = EnsureOpen();
    DropReadBuffer();
    inner->WriteNative(source, count);
}

int64_t BufferedStream::Seek(int64_t offset, SeekOrigin origin)
{
    Stream* inner = EnsureOpen();
    // Needed for SeekOrigin::Current, which must count from the caller's position. With 100 bytes
    // buffered and 10 consumed, an offset of 5 leads to 15, not 105.
    DropReadBuffer();
    return inner->Seek(offset, origin);
}

int64_t BufferedStream::GetLength()
{
    return EnsureOpen()->GetLength();
}

void BufferedStream::SetLength(int64_t length)
{
    Stream* inner = EnsureOpen();
    // Read-ahead bytes might lie beyond the new end, so they are dropped before the length
    // changes.
    DropReadBuffer();
    inner->SetLength(length);
}

void BufferedStream::Flush()
{
    // This stream holds back no written data, so only the inner stream has something to flush; the
    // read buffer stays valid.
    EnsureOpen()->Flush();
}

void BufferedStream::Close()
{
    if (!m_Stream)
        return;
    // The local reference keeps the inner stream alive during its Close. Clearing the member first
    // makes this stream count as closed even if that call raises, and a repeated Close returns
    // early.
    Ref<Stream> inner = m_Stream;
    m_Stream = nullptr;
    m_ReadPosition = 0;
    m_ReadLength = 0;
    inner->Close();
}
} // namespace managed
