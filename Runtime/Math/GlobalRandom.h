#pragma once

#include <cstdint>

#include "Runtime/Math/Random.h"

// The engine's one global xorshift128 generator. Its state is allocated and
// seeded from entropy by an initialise callback (or on first use) and freed by
// the clean-up pass. Every access takes the generator's lock, so any number of
// threads may draw at once: each word is drawn exactly once, and the sequence
// as a whole is the generator's own.
uint32_t GlobalRandomNext();
// A consistent copy of the present state (the next draw continues from it).
XorShift128State GetGlobalRandomState();

// The global generator as a Generator of RandomRangeIntFromGenerator.
struct GlobalRandomGenerator
{
    uint32_t Next() { return GlobalRandomNext(); }
};

// Tests only: replaces the state, so that a test can know the draws to come.
void SetGlobalRandomStateForTests(const XorShift128State& state);

// Seeds a generator from 16 bytes of "/dev/urandom", else "/dev/random" opened
// non-blocking; when neither gives 16 bytes, from a 128-bit SpookyHash of the
// engine version text, the time of day, the absolute (monotonic) time, a
// process-wide counter, the process id and the device identifier text. Never
// leaves the state all zero.
void SeedRandomFromEntropy(XorShift128State& state);

namespace random_detail
{
// True when 16 bytes could be read from the file.
bool ReadEntropyFile(const char* path, bool nonBlocking, uint8_t out[16]);
// The hash fallback; successive calls differ through the counter.
void HashEntropy(uint8_t out[16]);
} // namespace random_detail
