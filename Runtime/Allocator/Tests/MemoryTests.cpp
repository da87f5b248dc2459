#include <gtest/gtest.h>

#include "Runtime/Allocator/Memory.h"

TEST(Memory, AlignmentIsRaisedToSixteen)
{
    void* p = AllocateMemory(3, 1, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    FreeMemory(p, kMemDefault);
}
