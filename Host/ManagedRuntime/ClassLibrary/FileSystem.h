#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// System.IO.Directory and System.IO.Path as far as the app's folder
// browsers call them: a folder's subfolders and files as full paths, the
// parent folder, a path's last name. A folder that cannot be listed raises
// System.IO.IOException whose message names the folder and the reason.
namespace managed
{
struct Directory
{
    // The folder's subfolders (files: its other entries), each as the folder
    // joined with the entry's name, sorted by name.
    static Ref<Array<Ref<String>>> GetDirectories(String* path);
    static Ref<Array<Ref<String>>> GetFiles(String* path);
    // The full path of the folder holding `path` (Directory.GetParent(path).FullName);
    // null for the root.
    static Ref<String> GetParentFullPath(String* path);
};

struct Path
{
    static constexpr char16_t DirectorySeparatorChar = u'/';
    // The part after the last separator.
    static Ref<String> GetFileName(String* path);
    // The path made absolute against the working folder, "." and ".." folded.
    static Ref<String> GetFullPath(String* path);
};
} // namespace managed
