#pragma once

#include <cerrno>
#include <cstdint>

#include "Runtime/File/FileEntry.h"

// Shared by the local handler's sources.

// Calls the system function again while it fails with EINTR.
template <class Call> auto RetryWhileInterrupted(Call call) -> decltype(call())
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// The descriptor of an entry the local handler opened; -1 when it has none.
int LocalDescriptorOf(FileEntry& entry, const FileAccessorHandler* handler);
