#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

// Triangle strips as triangle lists. Triangle i of a strip (0 .. count - 3)
// uses (s[i], s[i+1], s[i+2]) and is skipped when two of them are equal; a
// kept one is written as (s[i], s[i+1], s[i+2]) for even i and
// (s[i+1], s[i], s[i+2]) for odd i, so all keep one winding. Fewer than 3
// indices make no triangles.

// The number of non-degenerate triangles of the strip.
int CountStripTriangles16(const uint16_t* indices, int count);
int CountStripTriangles32(const uint32_t* indices, int count);

// Appends the strip's non-degenerate triangles after the output's content.
void AppendStripAsTriangles16(const uint16_t* indices, int count, dynamic_array<uint32_t>& output);
void AppendStripAsTriangles32(const uint32_t* indices, int count, dynamic_array<uint32_t>& output);
