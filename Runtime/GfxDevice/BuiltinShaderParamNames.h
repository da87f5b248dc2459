#pragma once

#include <cstddef>
#include <cstdint>

// The names of the shader parameters the engine fills by itself, in four
// tables by kind: per-draw matrices (indices 0..5), vectors (0..120), matrices
// (0..20) and default textures (0..24). Several names (aliases, array names)
// may lead to one index; a vector or matrix array name leads to its first
// index, whose array size tells how many consecutive indices it covers. The
// shaders module's start-up makes and frees the tables with the property-name
// registry (order 0, Runtime/Shaders/ShaderPropertyNames.h).
//
// Threads: the look-ups may run on any thread between
// InitBuiltinShaderParamNames and CleanupBuiltinShaderParamNames, which must
// not race with them. Outside that span names are not found and index names
// are "<noninit>".

constexpr int32_t kBuiltinPerDrawMatrixCount = 6;
constexpr int32_t kBuiltinVectorCount = 121;
constexpr int32_t kBuiltinMatrixCount = 21;
constexpr int32_t kBuiltinTextureCount = 25;

// Builds the registry unless it exists; the shaders module's start-up.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Exact, case-sensitive match; *index (when given) receives the index.
bool FindBuiltinPerDrawMatrix(const char* name, int32_t* index);
bool FindBuiltinVector(const char* name, int32_t* index);
bool FindBuiltinMatrix(const char* name, int32_t* index);
bool FindBuiltinTexture(const char* name, int32_t* index);

// The name of an index; "<noninit>" outside the table.
const char* GetBuiltinPerDrawMatrixName(int32_t index);
const char* GetBuiltinVectorName(int32_t index);
const char* GetBuiltinMatrixName(int32_t index);
const char* GetBuiltinTextureName(int32_t index);

// Consecutive indices an array name starting at index covers, 1 for a plain
// parameter; 0 outside the table.
int32_t GetBuiltinVectorArraySize(int32_t index);
int32_t GetBuiltinMatrixArraySize(int32_t index);

// *hasArraySuffix (when given) is true for a name of at least 4 characters
// ending in "[0]"; the answer is true when it is, or when arraySize > 1.
bool IsUniformArrayName(const char* name, size_t length, int32_t arraySize, bool* hasArraySuffix);
