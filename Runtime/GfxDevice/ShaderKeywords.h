#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Shader keywords: one small number (0..255) per keyword name from a single
// process-wide registry, and sets of keywords as 256-bit values. The 33
// built-in keywords are registered first, so they always get indices 0..32.
// The shaders module's start-up makes and frees the registry (order -1,
// Runtime/Shaders/ShaderNameRegistries.h).
//
// Threads: every function may be called from any thread between
// InitBuiltinKeywords and CleanupKeywords; lookups share the registry's spin
// lock, registration takes it exclusively. Name texts handed out stay valid
// until CleanupKeywords.

enum ShaderKeywordType : int32_t
{
    // A request only, never stored: look the name up and register it as
    // kShaderKeywordTypeUser when it is new.
    kShaderKeywordRequestFind = 1,
    kShaderKeywordTypeBuiltin = 2,
    kShaderKeywordTypeModule = 6,
    kShaderKeywordTypeBuiltinGroup = 10,
    kShaderKeywordTypeUser = 16,
};

constexpr int32_t kMaxShaderKeywords = 256;
constexpr int32_t kBuiltinShaderKeywordCount = 33;

struct ShaderKeyword
{
    // The name's index, registering it when absent. With the registry full
    // the name is logged once as ignored and answers kMaxShaderKeywords - 1.
    static int32_t Create(const char* name, int32_t type);
    // Create with kShaderKeywordRequestFind.
    static int32_t Find(const char* name) { return Create(name, kShaderKeywordRequestFind); }
    // The name of the entry with that index; "" when no entry has it.
    static const char* GetName(int32_t index);
    // The stored type of the entry with that index; 0 when no entry has it.
    static int32_t GetType(int32_t index);
    // Number of registered keywords (also the next index to give out).
    static int32_t GetCount();
};

// 256 bits, bit i on when the keyword with index i is; a plain value.
struct ShaderKeywordSet
{
    uint64_t words[4] = {0, 0, 0, 0};

    void Enable(int32_t index) { words[Word(index)] |= Bit(index); }
    void Disable(int32_t index) { words[Word(index)] &= ~Bit(index); }
    bool IsEnabled(int32_t index) const { return (words[Word(index)] & Bit(index)) != 0; }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    int32_t Count() const;

    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] && words[3] == other.words[3];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

    // Splits at single blanks, skipping empty pieces, and enables each
    // piece's keyword (registering new names). Null gives the empty set.
    static ShaderKeywordSet FromString(const char* text);
    // The names of the enabled keywords sorted by byte order, shorter first
    // at an equal prefix; "" for an enabled index without entry.
    static void GetNames(const ShaderKeywordSet& set, dynamic_array<core::string>& names);
    // The sorted names joined by single blanks, as materials store them.
    static core::string ToString(const ShaderKeywordSet& set);

private:
    static size_t Word(int32_t index) { return static_cast<uint32_t>(index) / 64 % 4; }
    static uint64_t Bit(int32_t index) { return uint64_t(1) << (static_cast<uint32_t>(index) % 64); }
};

// Creates the registry with the built-in keywords (nothing when it exists);
// CleanupKeywords frees it. The shaders module's start-up and shut-down call
// them.
void InitBuiltinKeywords();
void CleanupKeywords();
