#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// Whole files of the first frame editor (thumbnails, project files) through
// System.IO.FileStream: a file that cannot be opened, read or written raises
// System.IO.IOException.
namespace Frames
{
void WriteAllFileBytes(managed::String* path, const managed::Array<uint8_t>* bytes);
managed::Ref<managed::Array<uint8_t>> ReadAllFileBytes(managed::String* path);
} // namespace Frames
