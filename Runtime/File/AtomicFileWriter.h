#pragma once

#include <cstdint>

#include "Runtime/File/FileEntry.h"
#include "Runtime/Utilities/CoreString.h"

// Writes a file so that nothing is lost when the write fails half-way: the
// bytes go to a temporary file beside the target ("." + name + "." + a
// number + ".tmp", which listings that skip dot names or ".tmp" files leave
// out), which replaces the target only when every byte is written and, for
// device files, flushed to the disk. A writer dropped before Commit removes
// its temporary file and leaves the target as it was.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter() { Discard(); }
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Opens the temporary file for the target path (resolved through the file
    // system). False when it cannot be made.
    bool Begin(const char* path);
    // Appends bytes; false (and the writer fails) when not every byte was
    // written.
    bool Write(const void* data, uint64_t size);
    // Closes the temporary file and moves it over the target; false leaves the
    // target as it was.
    bool Commit();
    // Drops the temporary file.
    void Discard();

    const char* GetTemporaryPath() const { return m_TemporaryPath.c_str(); }
    // The system's error number of the step that failed (EIO when it gave none).
    int GetErrorNumber() const { return m_ErrorNumber; }

    // For a file that another library writes by its path (the video
    // recorder): the temporary path beside the target, named as this writer
    // names its own, and the commit that flushes the finished temporary file,
    // moves it over the target and flushes the folder. A commit that fails
    // removes the temporary file and leaves the target as it was.
    static core::string MakeTemporaryPath(const char* path);
    static bool CommitTemporaryFile(const char* temporaryPath, const char* path);

    // Removes the temporary files that writers of the target path (resolved
    // through the file system) left in its folder and whose process is gone:
    // a process killed while it wrote leaves one behind. Answers how many
    // went.
    static int RemoveLeftovers(const char* path);
    // Whether `name` is the name of a temporary file of the target file
    // `targetName` (either without folders).
    static bool IsTemporaryNameOf(const char* name, const char* targetName);

    // Tests: every writer's Write fails (with ENOSPC) once this many bytes in
    // total have been written by all writers from now on; UINT64_MAX lifts it.
    static void SetWriteLimitForTesting(uint64_t bytes);

private:
    FileAccessor m_Accessor;
    core::string m_TargetPath;
    core::string m_TemporaryPath;
    bool m_Active = false;
    bool m_Failed = false;
    int m_ErrorNumber = 0;

    void RecordError();
};
