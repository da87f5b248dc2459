/*
 * Supplies the error handling shared by the JPEG reader and writer, and a compression destination
 * over a fixed buffer. Errors are printed and then leave the library by a long jump to the
 * caller's recovery point. The destination's three callbacks follow a compression run: reset the
 * buffer at the start, hand it over whenever it fills, and record the size of the remainder at the
 * finish.
 */
#include "Modules/ImageConversion/JpegLibrary.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The library requires that this function never returns. The message goes first, since nothing
// after the jump can run here, and the value 1 makes setjmp report an error. `recovery` must
// already be set when a library call can fail.
void JpegLibraryErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    JpegRecoveringErrorManager* manager = reinterpret_cast<JpegRecoveringErrorManager*>(info->err);
    longjmp(manager->recovery, 1);
}

void JpegLibraryOutputMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    PrintConsole("%s\n", message);
}

void JpegDestinationStart(j_compress_ptr compress)
{
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(compress->dest);
    destination->standard.next_output_byte = destination->buffer;
    destination->standard.free_in_buffer = static_cast<size_t>(destination->bufferSize);
    destination->lastPartialSize = 0;
    destination->overflowCount = 0;
}

// The whole buffer counts as full, whatever free_in_buffer says at this moment. Returning TRUE
// tells the library to go on; FALSE would suspend compression.
boolean JpegDestinationEmpty(j_compress_ptr compress)
{
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(compress->dest);
    if (destination->flush != nullptr)
        destination->flush(destination->flushUserData, destination->buffer, destination->bufferSize);
    else
        ++destination->overflowCount;
    destination->standard.next_output_byte = destination->buffer;
    destination->standard.free_in_buffer = static_cast<size_t>(destination->bufferSize);
    return TRUE;
}

void JpegDestinationTerminate(j_compress_ptr compress)
{
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(compress->dest);
    // With a buffer of 65535 bytes and 40000 still free, the remainder is 25535. These bytes are
    // not passed to `flush`; the caller collects them.
    destination->lastPartialSize = destination->bufferSize - static_cast<int>(destination->standard.free_in_buffer);
    if (destination->runningTotal != nullptr)
        *destination->runningTotal += destination->lastPartialSize;
}
} // namespace

// The returned pointer is the address of manager.standard, so `manager` must outlive the library
// object that uses it.
jpeg_error_mgr* InstallJpegRecoveringErrors(JpegRecoveringErrorManager& manager)
{
    jpeg_error_mgr* errors = jpeg_std_error(&manager.standard);
    errors->error_exit = &JpegLibraryErrorExit;
    errors->output_message = &JpegLibraryOutputMessage;
    return errors;
}

// An existing `dest` is taken to be a JpegMemoryDestination, so it must come from an earlier call
// of this function. The buffer stays the caller's and has to last until compression ends.
void SetJpegMemoryDestination(j_compress_ptr compress, JOCTET* buffer, int bufferSize, int* runningTotal, void* flushUserData,
                              void (*flush)(void* userData, const JOCTET* bytes, int count))
{
    if (compress->dest == nullptr)
        compress->dest = static_cast<jpeg_destination_mgr*>(
            (*compress->mem->alloc_small)(reinterpret_cast<j_common_ptr>(compress), JPOOL_PERMANENT, sizeof(JpegMemoryDestination)));
    JpegMemoryDestination* destination = reinterpret_cast<JpegMemoryDestination*>(compress->dest);
    destination->standard.init_destination = &JpegDestinationStart;
    destination->standard.empty_output_buffer = &JpegDestinationEmpty;
    destination->standard.term_destination = &JpegDestinationTerminate;
    destination->buffer = buffer;
    destination->bufferSize = bufferSize;
    destination->lastPartialSize = 0;
    destination->runningTotal = runningTotal;
    destination->overflowCount = 0;
    destination->flush = flush;
    destination->flushUserData = flushUserData;
}
