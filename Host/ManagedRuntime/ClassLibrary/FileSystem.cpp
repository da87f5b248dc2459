#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/File/AtomicFileWriter.h"

namespace managed
{
namespace
{
std::string Utf8(String* path, const char* paramName)
{
    if (!path)
        RaiseArgumentNullException(paramName);
    return path->ToUTF8().c_str();
}

std::string Join(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entries of the folder that are (or are not) folders, joined and sorted.
Ref<Array<Ref<String>>> List(String* path, bool folders)
{
    const std::string folder = Utf8(path, "path");
    if (folder.empty())
        RaiseArgumentException("The path is empty.");
    DIR* dir = opendir(folder.c_str());
    if (!dir)
    {
        const std::string message = "Could not list the folder \"" + folder + "\": " + std::strerror(errno) + ".";
        RaiseIOException(message.c_str());
    }
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string full = Join(folder, name);
        struct stat info;
        const bool isFolder = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isFolder == folders)
            found.push_back(full);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    Ref<Array<Ref<String>>> result = NewArray<Ref<String>>(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        (*result)[static_cast<int32_t>(i)] = String::Create(found[i]);
    return result;
}

std::string FullPath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/')
    {
        char cwd[4096];
        absolute = Join(getcwd(cwd, sizeof cwd) ? cwd : "/", path);
    }
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= absolute.size())
    {
        size_t end = absolute.find('/', at);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(at, end - at);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        at = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}
} // namespace

Ref<Array<Ref<String>>> Directory::GetDirectories(String* path)
{
    return List(path, true);
}

Ref<Array<Ref<String>>> Directory::GetFiles(String* path)
{
    return List(path, false);
}

Ref<String> Directory::GetParentFullPath(String* path)
{
    const std::string full = FullPath(Utf8(path, "path"));
    if (full == "/")
        return nullptr;
    const size_t slash = full.rfind('/');
    return String::Create(slash == 0 ? std::string("/") : full.substr(0, slash));
}

Ref<String> Path::GetFileName(String* path)
{
    if (!path)
        return nullptr;
    const std::string text = path->ToUTF8().c_str();
    const size_t slash = text.rfind('/');
    return String::Create(slash == std::string::npos ? text : text.substr(slash + 1));
}

Ref<String> Path::GetFullPath(String* path)
{
    return String::Create(FullPath(Utf8(path, "path")));
}
void File::WriteAllBytesReplacing(String* path, const Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        RaiseArgumentNullException("bytes");
    WriteAllBytesReplacing(path, bytes->Data(), static_cast<size_t>(bytes->GetLength()));
}

void File::WriteAllBytesReplacing(String* path, const void* data, size_t size)
{
    const std::string target = Utf8(path, "path");
    if (target.empty())
        RaiseArgumentException("The path is empty.");
    AtomicFileWriter writer;
    if (writer.Begin(target.c_str()) && writer.Write(data, size) && writer.Commit())
        return;
    const int error = writer.GetErrorNumber() != 0 ? writer.GetErrorNumber() : EIO;
    Raise<IOException>(("Could not write the file \"" + target + "\": " + std::strerror(error) + ".").c_str());
}

Ref<Array<uint8_t>> File::ReadAllBytes(String* path)
{
    Ref<FileStream> file = New<FileStream>(path, FileMode::Open);
    struct Closer
    {
        FileStream* stream;
        ~Closer() { stream->Close(); }
    } closer{file.Get()};
    const int64_t length = file->GetLength();
    if (length < 0 || length > 0x7FFFFFC7)
        Raise<IOException>("The file is too large to read whole.");
    Ref<Array<uint8_t>> bytes = NewArray<uint8_t>(static_cast<int32_t>(length));
    int32_t read = 0;
    while (read < bytes->GetLength())
    {
        const int32_t got = file->Read(bytes.Get(), read, bytes->GetLength() - read);
        if (got <= 0)
            Raise<IOException>("The file ended before its length.");
        read += got;
    }
    return bytes;
}

int File::RemoveLeftoverWrites(String* path)
{
    return AtomicFileWriter::RemoveLeftovers(Utf8(path, "path").c_str());
}
} // namespace managed
