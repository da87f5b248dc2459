#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"

struct Type;

// The per-class scripting kinds: one entry per registered class (by runtime
// type index), kind 21 unless set. Clean-up orders the script components by
// it.
//
// Threads: main thread only; made at engine initialisation, freed at clean-up.

constexpr int32_t kDefaultClassScriptingKind = 21;

// Makes the table for the classes the registry numbered and sets the kinds of
// the fifteen classes that have one of their own.
void CreateClassScriptingKindTable();
void DestroyClassScriptingKindTable();
bool HasClassScriptingKindTable();

// kDefaultClassScriptingKind for a class without an entry of its own (and
// while there is no table).
int32_t GetClassScriptingKind(const Type* type);
// Orders two objects by their classes' kinds, then by instance id; objects
// that are gone sort last.
bool CompareByClassScriptingKind(InstanceID left, InstanceID right);
