#pragma once

#include <string_view>

#include "Runtime/Utilities/CoreString.h"

// Path text helpers; '/' is the only separator.

// The two joined with exactly one '/' (an empty side leaves the other as it is).
core::string AppendPathName(std::string_view path, std::string_view name);
// path + '.' + extension; the path unchanged when the extension is empty.
core::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// Removes the last '.' and what follows, unless a '/' follows that '.'.
core::string DeletePathNameExtension(std::string_view path);
// The text after the last '.' of the last component; empty when there is none.
core::string GetPathNameExtension(std::string_view path);
// The text after the last '/'; the whole path when it has none.
core::string GetLastPathNameComponent(std::string_view path);
// The text after the last '/'; empty when the path has none.
core::string GetLastPathNameComponentOrEmpty(std::string_view path);
// The text up to, not including, the last '/'; empty when there is none.
core::string DeleteLastPathNameComponent(std::string_view path);
// The parent folder: trailing separators ignored, "/" for an entry directly
// under the root, empty when there is no separator.
core::string ParentPath(std::string_view path);
// Whether the path lies in the folder. One trailing '/' on each side is
// ignored; an empty folder holds every path. Otherwise the path is at least
// as long as the folder, each of the folder's characters matches the path's
// ignoring ASCII case (a '/' of the path matches any character), and a longer
// path goes on with '/'.
bool IsPathInFolder(std::string_view path, std::string_view folder);
