#pragma once

#include <cstdint>

// The clocks of the analytics pipeline: time since start-up (the monotonic
// clock; timers, pacing, response times) and the wall clock (event stamps,
// container names, expiry). Tests set a hand-driven time instead, so that
// waits of seconds or days pass without sleeping.
namespace AnalyticsClock
{
uint64_t MillisecondsSinceStartup();
// Whole seconds since start-up (the timers' unit).
uint32_t SecondsSinceStartup();
double SecondsSinceStartupPrecise();
// Milliseconds since 1970-01-01 UTC.
uint64_t MillisecondsSinceEpoch();

// Tests: from now on both clocks read the given values (any thread) until
// UseSystemTime; Advance moves both forward together.
void SetTestTime(uint64_t millisecondsSinceStartup, uint64_t millisecondsSinceEpoch);
void AdvanceTestTime(uint64_t milliseconds);
void UseSystemTime();
bool IsTestTime();
} // namespace AnalyticsClock
