#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The 200 scalar curve kinds that drive the humanoid runtime, by fixed index
// (a storage format: clips store curve slots by these indices): 0-6 the
// motion transform, 7-13 the root, 14-41 the four limb goals, 42-96 the body
// muscles, 97-136 the finger muscles (left hand first), 137-199 the
// translation DoFs. Curves name them by the CRC-32 of their text.
namespace gestalo
{
constexpr uint32_t kMuscleCurveCount = 200;

struct MuscleCurveHashEntry
{
    uint32_t curveIndex;
    uint32_t nameHash;
};

// The names by index; empty until the table is built.
const dynamic_array<core::string>& GetMuscleCurveNames();
// Builds the names and the hash table (sorted by hash); the animation
// module's start-up calls it once.
void InitializeMuscleCurveTable();
// Frees the names; the hash table stays.
void ReleaseMuscleCurveTable();
// The curve index whose name hashes to hash, else -1.
int32_t GetMuscleCurveIndexFromHash(uint32_t hash);
} // namespace gestalo
