#pragma once

#include "Host/Metal/MetalTypes.h"

// The Metal device's vertex-format conversions. They serve the Metal device,
// which is reached through its interface and does not exist on this platform.

// An engine vertex channel (VertexFormat, dimension 1 to 4) as a Metal
// vertex format; Invalid where Metal has none (one-component half, 8- and
// 16-bit formats) or for values outside the tables.
mtl::VertexFormat MetalVertexFormatForChannel(int vertexFormat, int dimension);
// A shader input's data type as the vertex format that feeds it: float, half,
// int, uint, ushort and uchar vectors (float, int and uint scalars too);
// Invalid for every other type.
mtl::VertexFormat MetalVertexFormatForShaderType(mtl::DataType type);
// The data type's scalar format of the same width (Invalid for matrices and
// booleans), with its size in bytes (element size x components, rounded up
// to a power of two; 0 for None).
mtl::VertexFormat MetalVertexFormatAndSizeForShaderType(mtl::DataType type, int* size);
