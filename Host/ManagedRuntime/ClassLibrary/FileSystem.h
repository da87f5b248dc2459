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

// Whole files. A write replaces the file only once every byte of the new one
// is on the disk (the file module's AtomicFileWriter: a temporary file beside
// it, flushed, then renamed over it, the folder flushed): when it fails the
// old file stays whole, the temporary file goes and System.IO.IOException
// names the path and the reason. A read raises System.IO.IOException for a
// file that cannot be opened or read whole (a folder: "Is a directory").
struct File
{
    static void WriteAllBytesReplacing(String* path, const Array<uint8_t>* bytes);
    static void WriteAllBytesReplacing(String* path, const void* data, size_t size);
    static Ref<Array<uint8_t>> ReadAllBytes(String* path);
    // Removes what writes of the file left behind when their process was
    // killed (RemoveLeftovers of the file module).
    static int RemoveLeftoverWrites(String* path);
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
