#pragma once

#include <cstdint>

// For tests only: how many worker threads the resampler has started in this
// process.
namespace Frames::testing
{
int64_t ResamplerThreadsStarted();
} // namespace Frames::testing
