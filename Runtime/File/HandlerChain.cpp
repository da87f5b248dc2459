#include "Runtime/File/HandlerChain.h"

#include <cstring>

#include "Runtime/File/FileEntry.h"

void HandlerChain::Add(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Handlers.push_back(handler);
}

template <class Operation> bool HandlerChain::AnyHandler(Operation operation)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (operation(*m_Handlers[i]))
            return true;
    return false;
}

FileSystemHandler* HandlerChain::FindHolder(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    return nullptr;
}

bool HandlerChain::Open(FileEntry& entry, FileMode mode, uint32_t options)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Open(entry, mode, options))
            return true;
        // A handler may keep data in the entry even when its open fails; it
        // must not be left behind when the next handler takes the entry.
        if (entry.GetFileData() != nullptr && entry.GetAccessorHandler() != nullptr && i != 0)
            entry.GetAccessorHandler()->Close(entry);
    }
    return false;
}

bool HandlerChain::ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*)
{
    return false;
}

bool HandlerChain::Read(FileEntry&, uint64_t, void*, uint64_t*)
{
    return false;
}

bool HandlerChain::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool HandlerChain::Write(FileEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool HandlerChain::Close(FileEntry&)
{
    return true;
}

bool HandlerChain::Seek(FileEntry&, int64_t, SeekOrigin)
{
    return false;
}

int64_t HandlerChain::Position(FileEntry&)
{
    return 0;
}

bool HandlerChain::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* holder = FindHolder(entry);
    return holder != nullptr ? holder->Size(entry) : 0;
}

bool HandlerChain::CanHandle(const char* path)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.CanHandle(path); });
}

core::string HandlerChain::ToAbsolute(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string absolute = m_Handlers[i]->ToAbsolute(path);
        if (absolute != path)
            return absolute;
    }
    return core::string(path);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.IsAbsolute(path); });
}

bool HandlerChain::GetParentDirectory(const char* path, core::string& parent)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.GetParentDirectory(path, parent); });
}

const char* HandlerChain::GetLastComponent(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (const char* component = m_Handlers[i]->GetLastComponent(path))
            return component;
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* holder = FindHolder(entry);
    return holder != nullptr && holder->IsDirectory(entry);
}

bool HandlerChain::IsAttributeSet(FileEntry& entry)
{
    FileSystemHandler* holder = FindHolder(entry);
    return holder != nullptr && holder->IsAttributeSet(entry);
}

bool HandlerChain::IsSymbolicLink(FileEntry& entry)
{
    FileSystemHandler* holder = FindHolder(entry);
    return holder != nullptr && holder->IsSymbolicLink(entry);
}

uint64_t HandlerChain::GetModificationTime(FileEntry& entry)
{
    FileSystemHandler* holder = FindHolder(entry);
    return holder != nullptr ? holder->GetModificationTime(entry) : 0;
}

bool HandlerChain::IsLocked(FileEntry& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.IsLocked(entry); });
}

bool HandlerChain::SetAttributeValue(FileEntry& entry, uint32_t value)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.SetAttributeValue(entry, value); });
}

bool HandlerChain::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.SetAttributes(entry, mask, value); });
}

bool HandlerChain::CreateAsFile(FileEntry& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.CreateAsFile(entry); });
}

bool HandlerChain::CreateAsDirectory(FileEntry& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.CreateAsDirectory(entry); });
}

bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Delete(entry, recursive); });
}

bool HandlerChain::DeleteRecursive(FileEntry& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::Canonicalize(FileEntry& entry, FileEntry& canonical)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Canonicalize(entry, canonical); });
}

bool HandlerChain::Lock(FileEntry& entry, FileLockMode mode)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntry& from, FileEntry& to)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Copy(from, to); });
}

bool HandlerChain::Move(FileEntry& from, FileEntry& to)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Move(from, to); });
}

FileIdentity HandlerChain::GetIdentity(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        FileIdentity identity = m_Handlers[i]->GetIdentity(entry);
        if (!identity.IsZero())
            return identity;
    }
    return FileIdentity();
}

bool HandlerChain::ExistsUnlessSkipped(FileEntry& entry, uint32_t flags)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.ExistsUnlessSkipped(entry, flags); });
}

bool HandlerChain::GetBackingFile(FileEntry& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.GetBackingFile(entry, path, offset, size); });
}

bool HandlerChain::Enumerate(const char* path, DirectoryListing& listing, bool recursive, uint64_t& runningTotal, uint32_t flags)
{
    bool any = false;
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any |= m_Handlers[i]->Enumerate(path, listing, recursive, runningTotal, flags);
    return any;
}

bool HandlerChain::Exists(FileEntry& entry)
{
    return AnyHandler([&](FileSystemHandler& handler) { return handler.Exists(entry); });
}
