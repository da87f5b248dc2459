#pragma once

#include <cstdint>

class Matrix4x4f;
struct VertexStreamsLayout;

// Vertex transformation for dynamic batching: vertices read at a source stride,
// multiplied by a column-major 4x4 matrix, written packed one after another.
//
// Source vertex: position (3 floats) at byte 0; normal (3 floats) at byte 12;
// tangent (4 floats) at byte 12, or 24 after a normal or with
// kSourceTangentAfterNormal. Output vertex, in order: position; normal with
// kTransformNormals or kWriteConstantNormal; tangent (x, y, z, w) with
// kTransformTangents or kWriteConstantTangent; the flag word's high 32 bits with
// kWriteConstantColor; floor(extraSize / 4) words from the extra data (given and
// at least 4 bytes), which advances by extraStride per vertex; 8 zero bytes with
// kWriteZeroPad.
constexpr uint32_t kTransformNormals = 0x1;
constexpr uint32_t kTransformTangents = 0x2;
constexpr uint32_t kSourceTangentAfterNormal = 0x4;
constexpr uint32_t kWriteConstantNormal = 0x8;
constexpr uint32_t kWriteConstantColor = 0x10;
constexpr uint32_t kWriteZeroPad = 0x20;
constexpr uint32_t kWriteConstantTangent = 0x40;
constexpr uint32_t kInverseTransposeNormals = 0x80;
constexpr uint32_t kFlipConstantFrame = 0x100;
constexpr uint32_t kMirrorX = 0x200;
constexpr uint32_t kMirrorY = 0x400;

// The flag word with a constant 32-bit value in its high half.
inline uint64_t MakeTransformVerticesFlags(uint32_t flags, uint32_t constant)
{
    return static_cast<uint64_t>(constant) << 32 | flags;
}

// Bytes of one output vertex for these flags and extra data.
uint32_t GetTransformedVertexSize(uint64_t flags, const void* extra, uint32_t extraSize);

// Picks the sprite routines, the vectorised routines or the generic loops by
// the flags and the layout; every choice writes the layout above. A source
// stride shorter than the bytes a vertex reads logs an error and writes nothing.
void TransformVertices(void* output, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                       const void* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flags);

// The reference form: the normal matrix built once, one of eight loops chosen
// by the normal and tangent outputs and by whether any constant or pad is
// written.
void TransformVerticesGeneric(void* output, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                              const void* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flags);

// The device's batch transform: vertices of stream 0 of a source whose
// channels (layout.channelMasks[0]) are packed in channel order in their
// default formats, written with the channels of the mask in the same order and
// formats. A requested normal, tangent or colour the source lacks is a
// constant (the transformed z axis, the transformed x axis, white); other
// missing channels are zero; the constant frame flips for a negative
// determinant.
void TransformBatchVertexData(const uint8_t* source, uint32_t firstVertex, uint32_t vertexCount, const VertexStreamsLayout& layout,
                              const Matrix4x4f& matrix, uint32_t channelMask, uint8_t* destination);

void InstallTransformBatchVertexData();
void UninstallTransformBatchVertexData();
