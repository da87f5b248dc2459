#pragma once

#include <cstdint>

struct GraphicsCaps;
struct ShaderKeywordSet;

// Whether and how the device draws instances: decided once the caps are
// final (InitInstancingMode runs in the caps-ready callbacks, registered by
// the unit's start-up), read by the instancing layouts and draws.
enum InstancingModeBits : uint32_t
{
    kInstancingSupported = 1u << 0,
    // Per-instance properties live in constant buffers.
    kInstancingConstantBuffers = 1u << 1,
    // A device limit on per-instance array elements applies, and memory is
    // reserved for instance counts rounded up to a multiple of 32.
    kInstancingArrayElementLimit = 1u << 2,
    // Bindings use the data's exact size (else rounded up to 2,048 bytes).
    kInstancingExactBindingSize = 1u << 3,
};

struct InstancingModeInfo
{
    uint32_t mode = 0;
    // min(65,536, the caps' constant-buffer size).
    uint32_t maxInstancingBufferSize = 0;
    // All ones: no limit.
    uint32_t maxInstanceArrayElements = 0xFFFFFFFFu;
};

// The decision for these caps on a device of that renderer id.
InstancingModeInfo ComputeInstancingMode(const GraphicsCaps& caps, int32_t renderer);

// The process-wide decision (all clear before the caps are ready).
const InstancingModeInfo& GetInstancingMode();
// Recomputes it from the active caps (GraphicsCaps::deviceRenderer).
void InitInstancingMode();
// For tests: puts a decision in place; SetInstancingMode(InstancingModeInfo())
// clears it.
void SetInstancingMode(const InstancingModeInfo& info);

// For tests: a decision in place for one scope, the previous one put back
// after it.
class ScopedInstancingMode
{
public:
    explicit ScopedInstancingMode(const InstancingModeInfo& info) : m_Saved(GetInstancingMode()) { SetInstancingMode(info); }
    ~ScopedInstancingMode() { SetInstancingMode(m_Saved); }
    ScopedInstancingMode(const ScopedInstancingMode&) = delete;
    ScopedInstancingMode& operator=(const ScopedInstancingMode&) = delete;

private:
    InstancingModeInfo m_Saved;
};

inline bool IsInstancingSupported()
{
    return (GetInstancingMode().mode & kInstancingSupported) != 0;
}
inline bool IsConstantBufferInstancingWithArrayLimit()
{
    const uint32_t bits = kInstancingConstantBuffers | kInstancingArrayElementLimit;
    return (GetInstancingMode().mode & bits) == bits;
}

// Keyword indices of the instancing variants.
constexpr int32_t kInstancingOnKeyword = 25;
constexpr int32_t kProceduralInstancingOnKeyword = 26;
// Clears both instancing keywords, then sets 25 for type 1 and 26 for
// type 2.
void SetInstancingKeywords(ShaderKeywordSet& keywords, int32_t instancingType);
