#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// The GL side of textures: the tables from engine formats, dimensions and
// GLSL sampler types to GL values, texture storage, uploads, copies and
// sampler settings. GL thread only.

// Texture dimensions as the engine numbers them.
enum GLTextureDimension : int32_t
{
    kGLTexDim2D = 2,
    kGLTexDim3D = 3,
    kGLTexDimCube = 4,
    kGLTexDim2DArray = 5,
    kGLTexDimCubeArray = 6,
    kGLTexDimBuffer = 7,
};

// The GL target of a dimension 2 to 7; 0 for any other value.
GLenum GetGLTextureTarget(int dimension);
// The dimension of a target (the two multisample targets give 2 and 5); -1
// for any other target.
int TargetToDimension(GLenum target);
// The dimension's target; the texture's name does not change it.
GLenum ResolveTextureTarget(int dimension, GLuint name);
int SamplerTypeToDimension(GLenum samplerType);
bool IsMultisampleSamplerType(GLenum samplerType);

// The GL form of a vertex format (the shared table of the bound GLApi):
// GL type in the low 32 bits, kGLVertexFormatInteger, kGLVertexFormatNormalized.
uint64_t GetGLVertexFormat(int vertexFormat);

// The GL form of a GraphicsFormat for the caps of the bound GLApi; a value
// outside 0..146 answers the all-zero entry of format 0.
const GLFormatEntry& GetGLFormat(GraphicsFormat format);
// The GraphicsFormat of a GL internal format made outside the engine; 8 for
// one that is not listed.
GraphicsFormat GLInternalFormatToGraphicsFormat(GLenum internalFormat);
