#include "Runtime/File/IFile.h"

#include "Runtime/File/FileObjects.h"

IFileAdapter::~IFileAdapter() = default;

bool IFileAdapter::Open(FileEntry& entry, FileMode, uint32_t)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return false;
    entry.SetFileData(m_File);
    return true;
}

bool IFileAdapter::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool closed = true;
    if (m_File != nullptr)
    {
        closed = m_File->Close();
        if (m_OwnsFile)
            DeleteFileObject(m_File, m_Label);
        m_File = nullptr;
    }
    entry.SetFileData(nullptr);
    entry.SetAccessorHandler(nullptr);
    DeleteFileObject(this, m_Label);
    return closed;
}

bool IFileAdapter::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr && file->Seek(offset, origin);
}

int64_t IFileAdapter::Position(FileEntry& entry)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntry& entry, uint64_t length)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr && file->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntry& entry)
{
    IFile* file = static_cast<IFile*>(entry.GetFileData());
    return file != nullptr ? file->Size() : 0;
}

FileEntry MakeFileEntryForFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileEntry entry;
    entry.SetHandlers(nullptr, NewFileObject<IFileAdapter>(label, label, file, ownsFile));
    return entry;
}
