/*
 * Binds a path to the handler that claims it and forwards file operations to that handler. SetPath
 * looks the handler up and lets it attach itself; path operations then go through m_Handler, while
 * operations on an open file go through m_AccessorHandler. A FileAccessor works on its own copy of
 * an entry, whose m_FileData stands for the open file. Copying an entry therefore leaves the file
 * data behind, and Lock is the one place here that moves it from an entry to an accessor.
 */
#include "Runtime/File/FileEntry.h"

#include <cstring>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Utilities/Word.h"

FileEntry::FileEntry(const FileEntry& other)
{
    CopyFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    // Without this test, assigning an entry to itself would drop its file data and error.
    if (this == &other)
        return *this;
    // The old handler must see the entry before CopyFrom overwrites the handler and path. The copy
    // constructor has no earlier handler to leave.
    DetachFromHandler();
    CopyFrom(other);
    return *this;
}

FileEntry::~FileEntry()
{
    DetachFromHandler();
}

void FileEntry::CopyFrom(const FileEntry& other)
{
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_PathTooLong = other.m_PathTooLong;
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_FileData = nullptr;
    m_Error = kFileErrorNone;
    // The source's handler is reused without a new lookup, so the copy stays with it even if the
    // mounted handlers have changed since.
    if (m_Handler != nullptr)
        m_Handler->Attach(*this);
}

void FileEntry::DetachFromHandler()
{
    if (m_Handler != nullptr)
        m_Handler->Detach(*this);
}

void FileEntry::Clear()
{
    // Detaching comes first, while the entry still has the path and data the handler knows it by.
    DetachFromHandler();
    m_Path[0] = '\0';
    m_PathTooLong = false;
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_FileData = nullptr;
    m_Error = kFileErrorNone;
}

void FileEntry::SetPath(const char* path)
{
    // Clear empties m_Path, so path must not point into this entry's own buffer.
    Clear();
    if (path == nullptr)
        path = "";
    // The length is taken from the full text, since the copy no longer shows that it was cut. A
    // path of exactly kMaxPathLength bytes still gets a handler; one byte more does not.
    const size_t length = strlen(path);
    CopyStringTruncated(m_Path, path, sizeof(m_Path), length);
    // Done before the lookup, so handlers are asked about the converted form: "mem:\a" becomes
    // "mem:/a".
    ConvertBackslashesToSlashes(m_Path);
    if (length > kMaxPathLength)
    {
        m_PathTooLong = true;
        return;
    }
    FileSystemHandler* handler = GetFileSystem().FindHandler(m_Path);
    if (handler != nullptr)
        handler->Attach(*this);
}

bool FileEntry::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntry::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntry::IsDirectoryPresent()
{
    return IsDirectory() && Exists();
}

uint64_t FileEntry::Size()
{
    // Without an accessor handler the answer is 0, the same as for an empty file.
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

bool FileEntry::CreateAsFile()
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(*this);
}

bool FileEntry::CreateAsDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this);
}

bool FileEntry::Delete()
{
    return m_Handler != nullptr && m_Handler->Delete(*this, true);
}

bool FileEntry::SetAttributes(uint32_t mask, uint32_t value)
{
    return m_Handler != nullptr && m_Handler->SetAttributes(*this, mask, value);
}

bool FileEntry::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

bool FileEntry::GetBackingFile(core::string& path, uint64_t& offset, uint64_t& size)
{
    return m_Handler != nullptr && m_Handler->GetBackingFile(*this, path, offset, size);
}

bool FileEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (m_Handler == nullptr || !m_Handler->Lock(*this, mode))
        return false;
    // With no accessor given, or no file data left by the handler, the lock still succeeds and the
    // entry keeps what it has.
    if (accessor != nullptr && m_FileData != nullptr)
    {
        // The accessor takes the open file over; two owners would close it twice.
        accessor->Close();
        // The assignment runs CopyFrom, which clears the file data and attaches the handler again.
        // The open file and its accessor handler must therefore be set after it.
        accessor->m_Entry = *this;
        accessor->m_Entry.m_FileData = m_FileData;
        accessor->m_Entry.m_AccessorHandler = m_AccessorHandler;
        accessor->m_IsOpen = true;
        m_FileData = nullptr;
    }
    return true;
}

FileAccessor::~FileAccessor()
{
    // The file is closed while m_Entry is still attached; the entry's own destructor detaches it
    // afterwards.
    if (m_IsOpen && m_Entry.GetAccessorHandler() != nullptr)
        m_Entry.GetAccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, FileMode mode, uint32_t options)
{
    if (m_IsOpen)
        Close();
    m_Entry = entry;
    // Attach ran during the assignment, so this makes sure the handler's Open starts from an entry
    // without file data.
    m_Entry.SetFileData(nullptr);
    m_IsOpen = true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Open(m_Entry, mode, options);
}

bool FileAccessor::Open(const char* path, FileMode mode, uint32_t options)
{
    // The temporary entry finds the handler, and the accessor keeps a copy, so nothing here refers
    // to the temporary after the call.
    return Open(FileEntry(path), mode, options);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, SeekOrigin origin)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

int64_t FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    // 0 means either the start of the file or no accessor handler.
    return handler != nullptr ? handler->Position(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->SetLength(m_Entry, length);
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    // An accessor that was never opened answers true, but one opened on an entry without a handler
    // is marked open and answers false below.
    if (!m_IsOpen)
        return true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Close(m_Entry);
}
