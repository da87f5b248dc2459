/*
 * Keeps one process-wide list of damaged files behind one mutex, which each public function holds
 * while it touches the list. A path is listed once, and callers get copies rather than references
 * into the list.
 */
#include "Runtime/File/DamagedFiles.h"

#include <mutex>

#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::mutex& DamagedFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<DamagedFile>& DamagedFileList()
{
    // Never deleted, so the list is still usable while static objects are destroyed at exit.
    static std::vector<DamagedFile>* list = new std::vector<DamagedFile>();
    return *list;
}
} // namespace

bool NoteDamagedFile(const char* path, const char* what)
{
    std::lock_guard<std::mutex> lock(DamagedFilesMutex());
    std::vector<DamagedFile>& list = DamagedFileList();
    // A path already listed keeps its first description; the new one is dropped.
    for (const DamagedFile& file : list)
        if (file.path == path)
            return false;
    list.push_back(DamagedFile{core::string(path != nullptr ? path : ""), core::string(what != nullptr ? what : "")});
    return true;
}

std::vector<DamagedFile> GetDamagedFiles()
{
    std::lock_guard<std::mutex> lock(DamagedFilesMutex());
    return DamagedFileList();
}

bool FindDamagedFileNamed(const char* name, DamagedFile* found)
{
    std::lock_guard<std::mutex> lock(DamagedFilesMutex());
    for (const DamagedFile& file : DamagedFileList())
        if (GetLastPathNameComponent(file.path) == name)
        {
            if (found != nullptr)
                *found = file;
            return true;
        }
    return false;
}

void ForgetDamagedFiles()
{
    std::lock_guard<std::mutex> lock(DamagedFilesMutex());
    DamagedFileList().clear();
}
