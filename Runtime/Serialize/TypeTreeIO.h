#pragma once

#include <cstdint>

#include "Runtime/Serialize/TypeTree.h"

// The two stored forms of a type tree.
//
// Blob form (serialized-file format version 10 and from 12 on): node count and
// string-buffer size (unsigned 32 each), the 24-byte node records, the string
// buffer.
//
// Recursive form (below 10, and 11): one node after another, depth first: type
// name and field name (NUL-terminated), byte size, index (absent in version 3;
// preceded by a skipped word in version 2), type flags, version, meta flags
// (absent in version 3), child count, then the children.
//
// The readers take the metadata bytes [cursor, end), fill a fresh tree and
// advance the cursor past what they read. They answer false, touching nothing
// but the tree, on any inconsistency: sizes beyond the remaining bytes, name
// offsets that name no text, node levels that break depth-first order, and (in
// the recursive form) a node with more than 5,000 children or lying 50 or more
// levels below the root, which also logs "Fatal error while reading file.
// Header is invalid!". All integers are in the data's byte order: swapped when
// swapEndian is set.

bool ReadTypeTreeBlob(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swapEndian);
bool ReadTypeTreeRecursive(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapEndian);

// The writers append the stored form to the output.
void WriteTypeTreeBlob(const TypeTree& tree, dynamic_array<uint8_t>& output, bool swapEndian);
void WriteTypeTreeRecursive(const TypeTree& tree, dynamic_array<uint8_t>& output, int formatVersion, bool swapEndian);

constexpr uint32_t kMaxTypeTreeChildren = 5000;
constexpr uint32_t kMaxTypeTreeDepth = 50;
