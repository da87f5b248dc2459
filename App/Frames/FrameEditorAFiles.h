#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// Whole files of the frame editors (thumbnails, project files, screenshots):
// a write replaces the file only once the new one is whole on the disk
// (System.IO.File's replacing write), else the old file stays and
// System.IO.IOException is raised; a file that cannot be opened or read
// whole (a folder among them) raises System.IO.IOException.
namespace Frames
{
void WriteAllFileBytes(managed::String* path, const managed::Array<uint8_t>* bytes);
managed::Ref<managed::Array<uint8_t>> ReadAllFileBytes(managed::String* path);
} // namespace Frames
