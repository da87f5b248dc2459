/*
 * Joins, splits and compares paths purely as text: nothing here touches the file system or
 * resolves "." and "..". The public functions take views and return a new string or a bool, so a
 * result does not depend on the input's lifetime. Removing and reading an extension share one
 * search for the dot and so agree on where it starts.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/Word.h"

static constexpr std::string_view::size_type npos = std::string_view::npos;

core::string AppendPathName(std::string_view path, std::string_view name)
{
    if (path.empty())
        return core::string(name);
    if (name.empty())
        return core::string(path);
    // Slashes at the seam are dropped however many there are: "a//" and "/b" give "a/b". A path of
    // nothing but slashes leaves an empty head, so "/" and "b" give "/b".
    size_t pathEnd = path.find_last_not_of('/');
    std::string_view head = pathEnd == npos ? std::string_view() : path.substr(0, pathEnd + 1);
    size_t nameStart = name.find_first_not_of('/');
    std::string_view tail = nameStart == npos ? std::string_view() : name.substr(nameStart);
    core::string result;
    result.EnsureCapacity(head.size() + 1 + tail.size());
    result.append(head);
    result.push_back('/');
    result.append(tail);
    return result;
}

core::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    core::string result(path);
    if (extension.empty())
        return result;
    result.EnsureCapacity(path.size() + 1 + extension.size());
    result.push_back('.');
    result.append(extension);
    return result;
}

// Position of the extension's '.', or npos.
static size_t FindExtensionDot(std::string_view path)
{
    // In "a.b/c" the last dot is at 1 and the last slash at 3, so the dot belongs to a folder and
    // there is no extension. A leading dot does count: ".cfg" has the extension "cfg".
    size_t dot = path.rfind('.');
    if (dot == npos)
        return npos;
    size_t slash = path.rfind('/');
    return (slash != npos && slash > dot) ? npos : dot;
}

core::string DeletePathNameExtension(std::string_view path)
{
    size_t dot = FindExtensionDot(path);
    return core::string(dot == npos ? path : path.substr(0, dot));
}

core::string GetPathNameExtension(std::string_view path)
{
    size_t dot = FindExtensionDot(path);
    return dot == npos ? core::string() : core::string(path.substr(dot + 1));
}

core::string GetLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return core::string(slash == npos ? path : path.substr(slash + 1));
}

core::string GetLastPathNameComponentOrEmpty(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == npos ? core::string() : core::string(path.substr(slash + 1));
}

core::string DeleteLastPathNameComponent(std::string_view path)
{
    // A trailing slash is itself the last one: "a/b/" gives "a/b", where ParentPath gives "a".
    size_t slash = path.rfind('/');
    return slash == npos ? core::string() : core::string(path.substr(0, slash));
}

core::string ParentPath(std::string_view path)
{
    // For "a//b/", end is 3, the slash before it is at 2 and the last other character before that
    // is at 0, which gives "a".
    size_t end = path.find_last_not_of('/');
    if (end == npos)
        return core::string();
    size_t slash = path.rfind('/', end);
    if (slash == npos)
        return core::string();
    size_t parentEnd = path.find_last_not_of('/', slash);
    if (parentEnd == npos)
        return core::string("/");
    return core::string(path.substr(0, parentEnd + 1));
}

bool IsPathInFolder(std::string_view path, std::string_view folder)
{
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty())
        return true;
    if (path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (path[i] != '/' && ToLower(path[i]) != ToLower(folder[i]))
            return false;
    // Keeps a shared prefix from counting as containment: with folder "Data", "data/x" passes, but
    // "Database" fails because index 4 holds 'b'.
    return path.size() == folder.size() || path[folder.size()] == '/';
}
