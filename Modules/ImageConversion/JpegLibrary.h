#pragma once

// libjpeg-turbo (API version 62) as the module's JPEG code includes it: the
// library's header needs the C standard I/O types first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// The library's standard error manager followed by the jump buffer of a
// recovery point. With InstallJpegRecoveringErrors, a library error writes
// its message to the engine's console and jumps to `recovery` instead of
// ending the process; the code that set the recovery point then releases
// the library objects. The jump must only cross frames whose locals are
// trivially destructible.
struct JpegRecoveringErrorManager
{
    jpeg_error_mgr standard;
    jmp_buf recovery;
};

// Fills the standard manager with the library's defaults, then replaces its
// error exit (jump to `recovery`) and its message output (the console);
// returns the manager for a compress or decompress structure's `err`.
jpeg_error_mgr* InstallJpegRecoveringErrors(JpegRecoveringErrorManager& manager);

// A library destination that writes into a caller's buffer; when the buffer
// is full, the flush function is handed the whole buffer (and may append it
// elsewhere) and the buffer is reused. The library's own fields come first.
struct JpegMemoryDestination
{
    jpeg_destination_mgr standard;
    JOCTET* buffer;
    int bufferSize;
    // Bytes in the buffer when the compressor finished.
    int lastPartialSize;
    // Incremented by lastPartialSize at the finish, when not null.
    int* runningTotal;
    // Full buffers that no flush function took (their bytes were lost).
    int overflowCount;
    void (*flush)(void* userData, const JOCTET* bytes, int count);
    void* flushUserData;
};

// Installs a JpegMemoryDestination over the buffer on the compress object,
// allocated from the library's permanent pool on first use and reused after.
void SetJpegMemoryDestination(j_compress_ptr compress, JOCTET* buffer, int bufferSize, int* runningTotal, void* flushUserData,
                              void (*flush)(void* userData, const JOCTET* bytes, int count));
