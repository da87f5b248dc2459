#pragma once

#include <cstdint>

// A byte count as messages write it: "Unknown" when negative, else bytes up to
// 511 ("511 B"), then KB and MB with one decimal ("1.5 KB"), GB with two. In a
// fixed buffer, so that the allocators can report sizes without allocating.
struct ByteSizeText
{
    char text[32];
};

ByteSizeText FormatByteSizeText(int64_t count);
