#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// Text helpers for the one-text GLSL programs the shader data ships: each
// stage's code sits in a block "#ifdef <STAGE>" ... "#endif" beside code that
// every stage shares.

// The bodies of every "#ifdef <name>" block of the source, concatenated (the
// whitespace character after the name included, the closing "#endif" not).
// A marker counts only when a blank, a tab or a character 10..13 follows it,
// so "VERTEX" is not taken from "VERTEXLIGHT_ON". Every "#if..." inside a
// block nests. A block without its "#endif" ends the search and is not taken.
// remainder (optional) receives the source without the taken blocks; the
// character right after each taken "#endif" belongs to neither text. The
// result carries the source's memory label.
core::string ExtractShaderSection(const char* name, const core::string& source, core::string* remainder = nullptr);

// Splits a uniform name of a structure-array member: "base[i].member" (index
// as atoi reads it) or "...Array.member" (struct "...Array", index 0). False
// when the name is neither (nothing set). True otherwise; then error is empty
// and the three parts are set, or error says why the name is malformed (two
// "]." or an index text that reads as 0 without being "0").
bool SplitStructParameterName(const core::string& name, core::string& structName, core::string& memberName, int32_t& elementIndex,
                              core::string& error);

// The vertex input names a GLSL vertex stage may declare, in binding order,
// each with the engine vertex channel it feeds (0 position, 1 normal, 2
// tangent, 3 colour, 4..11 texture coordinates 0..7, 12 blend weight, 13 blend
// indices).
struct GlslVertexInputName
{
    const char* name;
    int32_t channel;
};
constexpr int kVertexInputAttributeNameCount = 30;
extern const GlslVertexInputName kVertexInputAttributeNames[kVertexInputAttributeNameCount];
