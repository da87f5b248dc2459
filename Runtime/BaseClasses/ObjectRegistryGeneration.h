#pragma once

#include <atomic>
#include <cstdint>

// Raised by the registry under its writer lock after every change of its map.
extern std::atomic<uint64_t> g_ObjectRegistryGeneration;

// A number that changes whenever the object registry gains or loses an
// entry. While it keeps its value, every id resolves to the object it
// resolved to when the number was read (read it before the look-up), so a
// caller that asks for one id over and over may keep the answer with the
// number. Any thread; the registry's own lock orders the changes. Inline: a
// property write reads it each time.
inline uint64_t GetObjectRegistryGeneration()
{
    return g_ObjectRegistryGeneration.load(std::memory_order_acquire);
}
