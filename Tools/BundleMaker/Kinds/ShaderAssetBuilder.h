#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Utilities/dynamic_array.h"
#include "Tools/BundleMaker/Kinds/ShaderDescription.h"

class Shader;
class StreamBinaryWriter;
struct ParserBindChannels;

// The five program-data arrays of a stored shader asset, which the engine's
// own write leaves empty: per platform its shader compiler platform, the
// offset of its LZ4 block in the blob, the block's compressed and
// uncompressed lengths; and the blob.
struct ShaderProgramBlobs
{
    dynamic_array<uint32_t> platforms;
    dynamic_array<uint32_t> offsets;
    dynamic_array<uint32_t> compressedLengths;
    dynamic_array<uint32_t> decompressedLengths;
    dynamic_array<uint8_t> compressedBlob;
    // Each platform's uncompressed block (the program data a player of that
    // platform unpacks), in the order of platforms.
    std::vector<std::vector<uint8_t>> blocks;
};

// The entry version the tool writes: the newest the engine reads.
uint32_t GetShaderEntryVersion();

// An entry's code: the text with the variant's keywords defined (each
// "#define NAME 1") after its first line, the version line. False when the
// text does not start with "#version".
bool MakeShaderVariantSource(std::string_view text, const std::vector<std::string>& keywords, std::string& code);

// The names a variant's code defines: the pass's own defines, then the
// variant's keywords.
std::vector<std::string> GetShaderVariantDefines(const ShaderPassDescription& pass, const std::vector<std::string>& keywords);

// The vertex channels a text's vertex stage reads, bound to themselves, by
// the vertex input names the graphics device binds.
ParserBindChannels FindShaderVertexInputs(std::string_view text);

// Builds the shader's parsed form (properties, the subshaders with their
// tags, the passes with state, LightMode tag and one sub-program per platform
// and variant in both the vertex and fragment programs, each naming its
// entry) and the program blobs: per OpenGL ES platform one entry per pass and
// variant in subshader order, then for Metal (platform 14) a vertex and a
// fragment entry per pass and variant made from the ES 3.00 text; each block
// (count, {offset, size} pairs, entries) compressed with LZ4. Same
// description, same result. False with the reason (a missing or malformed
// GLSL text, one the Metal translation cannot carry over).
bool BuildShaderAsset(const ShaderDescription& description, Shader& shader, ShaderProgramBlobs& blobs, std::string& error);

// Writes the shader's stored form, as the engine's own write does, with the
// program blobs in place of its five empty arrays.
void WriteShaderAssetBinaryForm(StreamBinaryWriter& writer, Shader& shader, ShaderProgramBlobs& blobs);
