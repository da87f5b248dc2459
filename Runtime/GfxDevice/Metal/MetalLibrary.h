#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Host/Metal/Metal.h"

// Run-time compilation of Metal source text: the device's built-in shaders,
// compute programs and the GPU programs of shader variants all come through
// here.

// The Metal source text compiled for a remap key: unchanged for the no-remap
// key (kMetalNoFragmentRemap), else preceded by the two XLT_REMAP_I /
// XLT_REMAP_O define lines (the key's sixteen nibbles, low word first) and
// one line break.
std::string MakeRemappedMetalSource(const char* source, size_t length, uint64_t remapKey);

// Compiles the text on the device (fast math on unless the text holds
// "VELTO_DISABLE_FASTMATH"). An error or warning report is printed with the
// whole source after it; the library (null on failure) is handed over with
// one reference.
mtl::Ref<mtl::Library> CompileMetalLibrary(mtl::Device& device, const char* source, size_t length, uint64_t remapKey);

// The library's function of that name, or null with
// "Metal: Failed to get shader entry point '<name>'" printed.
mtl::Ref<mtl::Function> GetMetalEntryPoint(mtl::Library& library, const char* name);
