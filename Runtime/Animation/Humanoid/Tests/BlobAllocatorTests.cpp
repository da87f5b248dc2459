/*
 * Tests three allocators by the addresses they return: one that cuts pieces from a chain of
 * blocks, one that works through a caller's fixed buffer, and one that takes each piece from the
 * memory manager. Block counts and the used size show where a piece went, so the order of the
 * requests within each test matters.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Animation/Humanoid/BlobAllocators.h"

using namespace gestalo::memory;

TEST(ChainedAllocator, PiecesNeverStraddleBlocksAndAreNeverReused)
{
    ChainedAllocator allocator(1024, kMemAnimation);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    uint8_t* first = static_cast<uint8_t*>(allocator.Allocate(600, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    uint8_t* second = static_cast<uint8_t*>(allocator.Allocate(600, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 2u) << "the second 600 bytes open a new block";
    // Two pieces of 600 exceed 1024, so the second must lie wholly outside the first block.
    EXPECT_TRUE(second >= first + 1024 || second + 600 <= first);
    uint8_t* small = static_cast<uint8_t*>(allocator.Allocate(100, 8));
    EXPECT_EQ(small, second + 600) << "the next piece continues the current block";
    EXPECT_EQ(allocator.GetBlockCount(), 2u);

    uint8_t* big = static_cast<uint8_t*>(allocator.Allocate(5000, 64));
    EXPECT_EQ(allocator.GetBlockCount(), 3u) << "a request above the block size gets a block of its own";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 64, 0u);
    // Touches the last byte to show that the full request is usable.
    big[4999] = 1;
    // Spare room in the big block would keep the count at 3. The 324 bytes left in the second
    // block are not used either, since pieces come from the newest block.
    uint8_t* after = static_cast<uint8_t*>(allocator.Allocate(8, 8));
    EXPECT_EQ(allocator.GetBlockCount(), 4u) << "the big block holds exactly its request";

    allocator.Deallocate(after);
    uint8_t* again = static_cast<uint8_t*>(allocator.Allocate(8, 8));
    EXPECT_NE(again, after) << "freed pieces are never reused";
    for (size_t alignment : {1u, 2u, 4u, 8u, 16u, 32u})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(allocator.Allocate(3, alignment)) % alignment, 0u) << alignment;

    // Ends the life of every piece handed out so far; none of the earlier pointers is used below.
    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_NE(allocator.Allocate(16, 16), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1u) << "after a reset the next piece opens a new first block";
}

TEST(ChainedAllocator, ReserveMakesRoomForAWholeBlob)
{
    ChainedAllocator allocator(256, kMemAnimation);
    allocator.Reserve(1000);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // Each 100 is a multiple of 4, so no padding is added. Unreserved blocks of 256 would hold two
    // pieces each and need five.
    for (int i = 0; i < 10; ++i)
        allocator.Allocate(100, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 1u) << "1000 bytes fit in the reserved block";
    allocator.Reserve(10);
    EXPECT_EQ(allocator.GetBlockCount(), 2u) << "the full block cannot hold 10 more";
}

TEST(InPlaceAllocator, AnswersNullWhenAPieceDoesNotFit)
{
    // The buffer itself is aligned to 16, which makes the expected offsets below exact.
    alignas(16) uint8_t block[64];
    InPlaceAllocator allocator(block, sizeof(block));
    EXPECT_EQ(allocator.Allocate(10, 1), block);
    EXPECT_EQ(allocator.Allocate(16, 16), block + 16) << "the cursor is rounded up to the alignment";
    // The cursor stands at 32, and 32 + 40 = 72 exceeds 64. The later 32 bytes fill the buffer to
    // its end.
    EXPECT_EQ(allocator.Allocate(40, 4), nullptr);
    EXPECT_EQ(allocator.GetUsed(), 32u) << "a refused piece leaves the cursor";
    EXPECT_EQ(allocator.Allocate(32, 4), block + 32);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
}

TEST(HeapAllocator, PiecesComeFromTheMemoryManagerAtTheirAlignment)
{
    HeapAllocator allocator(kMemAnimation);
    void* piece = allocator.Allocate(100, 64);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 64, 0u);
    allocator.Deallocate(piece);
}
