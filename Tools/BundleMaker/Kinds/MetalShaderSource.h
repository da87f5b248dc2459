#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/GfxDevice/ParserBindChannels.h"

// The Metal programs of platform 14, made from the same one-text GLSL the
// OpenGL ES platforms ship (docs/decisions/tools-bundlemaker.md#the-data-maker-writes-metal-programs):
// per variant and stage, the stage's declarations become Metal declarations
// (the uniforms one constant struct laid out by Metal's rules, the samplers
// textures with their samplers, the inputs and outputs stage structs) and the
// code is carried over token by token. The parameters the entry records are
// the ones the Metal text declares, at the offsets it declares them.

// One value of the stage's constant struct, as the entry records it.
struct MetalStageValue
{
    std::string name;
    // 0 float, 1 int, 2 bool.
    int32_t dataType = 0;
    int32_t rows = 1;
    int32_t columns = 1;
    bool isMatrix = false;
    // 0 for a single value.
    int32_t arraySize = 0;
    int32_t offset = 0;
};

// A texture of the stage: its texture and sampler index and its dimension
// (2 2D, 3 3D, 4 cube).
struct MetalStageTexture
{
    std::string name;
    int32_t index = 0;
    int32_t dimension = 2;
};

struct MetalStageProgram
{
    // The Metal text and its entry point.
    std::string source;
    std::string entryName;
    // The constant struct ("VGlobals" or "FGlobals") at buffer 0, with its
    // size rounded to 16; empty when the stage has no values.
    std::string bufferName;
    int32_t bufferSize = 0;
    std::vector<MetalStageValue> values;
    std::vector<MetalStageTexture> textures;
    // Vertex stages: each input's channel bound to attribute 13 + channel
    // (the program's vertex attribute location is the channel).
    ParserBindChannels channels;
};

// The entry point every made Metal program has.
inline constexpr const char* kMetalShaderEntryName = "xlatMtlMain";

// Makes the program of one stage ("VERTEX" or "FRAGMENT") of a one-text GLSL
// with the variant's defines set. False with the reason on a declaration or
// a preprocessor line it cannot carry over.
bool MakeMetalStageProgram(std::string_view glslText, std::string_view stage, const std::vector<std::string>& defines,
                           MetalStageProgram& program, std::string& error);

// The program blob the Metal device reads: the long form (magic 0xF00DCAFE,
// entry-name offset, header version 2, source offset, four tessellation words
// of 0, buffer base 0), the NUL-terminated entry name, then the source.
std::vector<uint8_t> MakeMetalProgramBlob(const MetalStageProgram& program);
