#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class IDecompressor;

// A shader asset's compiled programs: one LZ4 block per shader compiler
// platform inside one stored blob, of which only the running platform's is
// unpacked into the asset's program data. Program data layout: uint32 entry
// count, then per entry {byte offset from the data's start, byte size}.

// The shader compiler platform of a graphics renderer id (21 for ids without
// a platform of their own and for ids outside 0..23).
int32_t GetShaderCompilerPlatform(int32_t renderer);

// The index of the block to unpack: the first with the back-end device's
// platform; 0 for the null renderer (4) or no device; 0 with the error
// "Desired shader compiler platform %u is not available in shader blob" when
// no block has it.
uint32_t GetShaderPlatformBlobIndex(const dynamic_array<uint32_t>& platforms);

// Unpacks one block into the program data. Nothing (the data keeps its
// content) for a zero length or an offset at or past the blob's end. A block
// that passes the blob's end, declares more than its bytes can decode to, or
// does not decode to exactly its declared length empties the program data and
// logs one error naming the shader.
void UnpackShaderPlatformBlob(IDecompressor& decompressor, const dynamic_array<uint8_t>& compressedBlob, dynamic_array<uint8_t>& programData,
                              uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset, const char* shaderName);

// Entry index of the program data: its bytes and size; false when the data is
// empty, the index is not below the count, or the table or the entry does not
// lie inside the data.
bool GetProgramDataEntry(const dynamic_array<uint8_t>& programData, uint32_t index, const uint8_t*& bytes, uint32_t& size);
