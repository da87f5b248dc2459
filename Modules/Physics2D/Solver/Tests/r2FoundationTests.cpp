/*
 * Checks the base pieces of the 2D solver: the block allocator, the stack allocator, the growable
 * stack, the vector, matrix, box and sweep math, and the solver settings. Each test builds its own
 * objects and compares them with results that can be worked out by hand. Block allocator requests
 * are also watched from outside, through the memory manager's count for the physics label, which
 * shows when a request went to the heap. The allocator tests pin exact sizes, so a change to a
 * size class, a chunk or the stack buffer has to be matched here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2GrowableStack.h"
#include "Modules/Physics2D/Solver/r2Math.h"
#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2StackAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// The count covers the whole physics label and not one allocator, so it means something only as a
// difference between two readings.
int64_t Physics2DBlocks()
{
    return GetMemoryManager().GetAllocationCount(kMemPhysics2D);
}

TEST(r2BlockAllocatorTest, RequestSizesGoToTheirClassesAndTheHeap)
{
    // A request for zero bytes gives null, and freeing that null with size 0 is accepted, so a
    // caller can pair the two calls without a special case.
    r2BlockAllocator allocator;
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    allocator.Free(nullptr, 0);

    // Read after the allocator exists, so that whatever its constructor takes is left out of the
    // difference.
    const int64_t before = Physics2DBlocks();
    // 641 is one byte above the largest class of 640, so the request becomes one heap block and no
    // chunk is made. Free gets the same size again, since the size tells it which way the block
    // was allocated.
    void* large = allocator.Allocate(641);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(Physics2DBlocks(), before + 1);
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    allocator.Free(large, 641);
    EXPECT_EQ(Physics2DBlocks(), before);

    struct Case
    {
        int32_t size;
        int32_t classBytes;
    };
    // The sizes sit on both sides of the class limits: 16 still fits the 16-byte class, while 17
    // moves up to 32. 640 is the last size that has a class at all.
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}, {65, 96}, {257, 320}, {513, 640}, {640, 640}};
    for (const Case& c : cases)
        EXPECT_EQ(r2BlockAllocator::GetSizeClassBytes(c.size), c.classBytes) << c.size;

    // Two 17-byte blocks from one fresh chunk lie one 32-byte class apart.
    char* a = static_cast<char*>(allocator.Allocate(17));
    char* b = static_cast<char*>(allocator.Allocate(17));
    EXPECT_EQ(b - a, 32);
    char* c = static_cast<char*>(allocator.Allocate(640));
    char* d = static_cast<char*>(allocator.Allocate(640));
    EXPECT_EQ(d - c, 640);
    // The 17-byte and the 640-byte requests belong to different classes, and a chunk serves one
    // class, hence two chunks for four blocks.
    EXPECT_EQ(allocator.GetChunkCount(), 2);
}

TEST(r2BlockAllocatorTest, TheFirstChunkServes1024SixteenByteBlocksAndFreedBlocksComeBackFirst)
{
    r2BlockAllocator allocator;
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i)
        blocks.push_back(allocator.Allocate(16));
    // 1024 blocks of 16 bytes are 16384 bytes, which is exactly one chunk. The set drops
    // duplicates, so a size of 1024 proves that no address was handed out twice, and request 1025
    // has to open a second chunk.
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 1024u);
    EXPECT_NE(allocator.Allocate(16), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 2);

    // The second chunk still has unused blocks here, yet the freed one is returned first. A
    // request for 12 bytes gets it because 12 and 16 share a class.
    allocator.Free(blocks[10], 16);
    EXPECT_EQ(allocator.Allocate(12), blocks[10]);
    // Freed blocks come back last in, first out: 3 is freed before 7, so 7 is returned before 3.
    allocator.Free(blocks[3], 16);
    allocator.Free(blocks[7], 16);
    EXPECT_EQ(allocator.Allocate(16), blocks[7]);
    EXPECT_EQ(allocator.Allocate(16), blocks[3]);
}

TEST(r2BlockAllocatorTest, TheChunkTableGrowsBy128Entries)
{
    r2BlockAllocator allocator;
    // 16384 / 640 leaves room for 25 whole blocks, so 25 * 129 = 3225 requests fill 129 chunks,
    // one more than the first table of 128 entries can list.
    EXPECT_EQ(allocator.GetChunkTableCapacity(), 128);
    // One 640-byte chunk holds 25 blocks.
    for (int i = 0; i < 25 * 129; ++i)
        allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 129);
    EXPECT_EQ(allocator.GetChunkTableCapacity(), 256);
}

TEST(r2StackAllocatorTest, ARequestEndingAtTheBufferEndFitsAndOneByteMoreGoesToTheHeap)
{
    auto stack = std::make_unique<r2StackAllocator>();
    // 100000 and 2400 are both multiples of 16, so alignment adds nothing and the two blocks end
    // exactly at 102400. Blocks are freed in the reverse order of their allocation.
    void* first = stack->Allocate(100000);
    void* exact = stack->Allocate(2400);
    EXPECT_TRUE(stack->IsInBuffer(first));
    EXPECT_TRUE(stack->IsInBuffer(exact));
    EXPECT_EQ(stack->GetIndex(), 102400);
    stack->Free(exact);
    stack->Free(first);
    EXPECT_EQ(stack->GetIndex(), 0);

    first = stack->Allocate(100000);
    // 100000 + 2401 passes the end of the buffer by one byte. The index counts buffer bytes and
    // stays at 100000, while the allocation total includes the heap block and reaches 102401. The
    // maximum keeps that peak after both blocks are freed.
    void* over = stack->Allocate(2401);
    EXPECT_FALSE(stack->IsInBuffer(over));
    EXPECT_EQ(stack->GetIndex(), 100000);
    EXPECT_EQ(stack->GetAllocation(), 102401);
    EXPECT_EQ(stack->GetMaxAllocation(), 102401);
    stack->Free(over);
    stack->Free(first);
    EXPECT_EQ(stack->GetAllocation(), 0);
    EXPECT_EQ(stack->GetMaxAllocation(), 102401);
}

TEST(r2StackAllocatorTest, BlocksAreSixteenByteAlignedAndLiveBeyondThirtyTwoEntries)
{
    auto stack = std::make_unique<r2StackAllocator>();
    std::vector<void*> blocks;
    // The 40 blocks take 12 to 51 bytes, far less than the buffer holds even when rounded up to
    // 16. Block 35 is therefore outside the buffer because of the number of entries, not for want
    // of space.
    for (int i = 0; i < 40; ++i)
    {
        void* block = stack->Allocate(12 + i);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << i;
        std::memset(block, i, size_t(12 + i));
        blocks.push_back(block);
    }
    EXPECT_EQ(stack->GetEntryCount(), 40);
    EXPECT_FALSE(stack->IsInBuffer(blocks[35]));
    for (int i = 39; i >= 0; --i)
    {
        // Byte 11 is the last byte of the smallest block, so it exists in all of them. It is read
        // before the block is freed and would differ if a neighbour's fill had run into it.
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[11], (unsigned char)i);
        stack->Free(blocks[i]);
    }
    EXPECT_EQ(stack->GetEntryCount(), 0);
    EXPECT_EQ(stack->GetIndex(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
}

TEST(r2GrowableStackTest, DoublesPastItsInlineIdsAndPopsInReverse)
{
    r2GrowableStack stack;
    for (int32_t i = 0; i < 600; ++i)
        stack.Push(i);
    // 600 ids are more than 512, so a capacity that doubles stops at 1024.
    EXPECT_EQ(stack.GetCapacity(), 1024);
    for (int32_t i = 599; i >= 0; --i)
        ASSERT_EQ(stack.Pop(), i);
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST(r2MathTest, SweepNormalizeAdvanceAndTransform)
{
    // Both angles move by the same whole turn, chosen from a0. Here a0 is just below zero, so one
    // turn is added, and the rotation of 0.5 between a0 and a is kept.
    r2Sweep sweep;
    sweep.a0 = -0.1f;
    sweep.a = 0.4f;
    sweep.Normalize();
    EXPECT_FLOAT_EQ(sweep.a0, -0.1f + 6.2831855f);
    EXPECT_FLOAT_EQ(sweep.a, 0.4f + 6.2831855f);

    sweep.localCenter = r2Vec2(1.0f, 0.0f);
    sweep.c0 = r2Vec2(0.0f, 0.0f);
    sweep.c = r2Vec2(4.0f, 2.0f);
    sweep.a0 = 0.0f;
    sweep.a = 2.0f;
    sweep.alpha0 = 0.0f;
    r2Transform xf;
    // Halfway through the sweep the centre is (2, 1) and the angle is 1. The transform places the
    // body origin, not the centre, so the rotated local centre (cos 1, sin 1) is taken off.
    sweep.GetTransform(&xf, 0.5f);
    EXPECT_FLOAT_EQ(xf.q.s, std::sin(1.0f));
    EXPECT_FLOAT_EQ(xf.q.c, std::cos(1.0f));
    // p = centre − q·local centre
    EXPECT_FLOAT_EQ(xf.p.x, 2.0f - std::cos(1.0f));
    EXPECT_FLOAT_EQ(xf.p.y, 1.0f - std::sin(1.0f));

    // Advance moves the start of the sweep to the given time and leaves its end alone, so later
    // times are measured against the part that remains.
    sweep.Advance(0.5f);
    EXPECT_FLOAT_EQ(sweep.c0.x, 2.0f);
    EXPECT_FLOAT_EQ(sweep.a0, 1.0f);
    EXPECT_FLOAT_EQ(sweep.alpha0, 0.5f);
    // Half of what is left of the motion from alpha0 = 0.5 is t = 0.75.
    sweep.Advance(0.75f);
    // c0.x goes halfway from 2 to 4, and a0 halfway from 1 to 2.
    EXPECT_FLOAT_EQ(sweep.c0.x, 3.0f);
    EXPECT_FLOAT_EQ(sweep.a0, 1.5f);
}

TEST(r2MathTest, MatrixSolvesAndTheZeroDeterminantRule)
{
    // The second column is twice the first, so the determinant is exactly zero, as is that of the
    // upper left 2x2 part: 1 * 4 - 2 * 2. The solves then return zero instead of dividing by it.
    const r2Mat33 singular(r2Vec3(1, 2, 3), r2Vec3(2, 4, 6), r2Vec3(0, 1, 1));
    const r2Vec3 zero = singular.Solve33(r2Vec3(1, 1, 1));
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    const r2Vec2 zero2 = singular.Solve22(r2Vec2(1, 1));
    EXPECT_EQ(zero2.x, 0.0f);
    EXPECT_EQ(zero2.y, 0.0f);

    // A symmetric matrix: the solves and inverses agree with multiplication.
    const r2Mat33 m(r2Vec3(4, 1, 2), r2Vec3(1, 3, 0), r2Vec3(2, 0, 5));
    const r2Vec3 b(1, 2, 3);
    const r2Vec3 x = m.Solve33(b);
    EXPECT_NEAR(4 * x.x + 1 * x.y + 2 * x.z, 1.0f, 1e-5f);
    EXPECT_NEAR(1 * x.x + 3 * x.y + 0 * x.z, 2.0f, 1e-5f);
    EXPECT_NEAR(2 * x.x + 0 * x.y + 5 * x.z, 3.0f, 1e-5f);
    r2Mat33 inverse;
    m.GetSymInverse33(&inverse);
    EXPECT_NEAR(inverse.ex.x * b.x + inverse.ey.x * b.y + inverse.ez.x * b.z, x.x, 1e-5f);
    EXPECT_NEAR(inverse.ex.y * b.x + inverse.ey.y * b.y + inverse.ez.y * b.z, x.y, 1e-5f);
    // Mirrored elements are compared exactly, not within a tolerance, because a symmetric inverse
    // must hold the same value on both sides.
    EXPECT_EQ(inverse.ey.x, inverse.ex.y);
    EXPECT_EQ(inverse.ez.y, inverse.ey.z);

    // This uses the upper left part, 4 1 over 1 3, with determinant 11, so x2 is (1/11, 7/11). The
    // inverse of that part is kept in a 3x3 matrix whose unused elements are zero.
    const r2Vec2 x2 = m.Solve22(r2Vec2(1, 2));
    r2Mat33 inverse22;
    m.GetInverse22(&inverse22);
    EXPECT_NEAR(inverse22.ex.x * 1 + inverse22.ey.x * 2, x2.x, 1e-6f);
    EXPECT_NEAR(inverse22.ex.y * 1 + inverse22.ey.y * 2, x2.y, 1e-6f);
    EXPECT_EQ(inverse22.ez.z, 0.0f);
    EXPECT_EQ(inverse22.ex.z, 0.0f);

    const r2Mat22 m22(r2Vec2(2, 0), r2Vec2(0, 4));
    EXPECT_FLOAT_EQ(m22.Solve(r2Vec2(2, 2)).y, 0.5f);
    EXPECT_EQ(r2Mat22(r2Vec2(1, 2), r2Vec2(2, 4)).GetInverse().ex.x, 0.0f);
}

TEST(r2MathTest, BoxRules)
{
    auto box = [](float x0, float y0, float x1, float y1)
    {
        r2AABB b;
        b.lowerBound = r2Vec2(x0, y0);
        b.upperBound = r2Vec2(x1, y1);
        return b;
    };
    // Touching boxes overlap; a gap of any size does not.
    EXPECT_TRUE(r2TestOverlap(box(0, 0, 1, 1), box(1, 0, 2, 1)));
    EXPECT_TRUE(r2TestOverlap(box(0, 0, 1, 1), box(1, 1, 2, 2)));
    EXPECT_FALSE(r2TestOverlap(box(0, 0, 1, 1), box(1.0001f, 0, 2, 1)));
    EXPECT_FALSE(r2TestOverlap(box(0, 0, 1, 1), box(0, -2, 1, -0.5f)));
    // Containment includes shared edges, on all four sides.
    EXPECT_TRUE(box(0, 0, 2, 2).Contains(box(0, 0, 2, 2)));
    EXPECT_TRUE(box(0, 0, 2, 2).Contains(box(0.5f, 0.5f, 1, 1)));
    EXPECT_FALSE(box(0, 0, 2, 2).Contains(box(-0.1f, 0.5f, 1, 1)));
    EXPECT_FALSE(box(0, 0, 2, 2).Contains(box(0.5f, -0.1f, 1, 1)));
    EXPECT_FALSE(box(0, 0, 2, 2).Contains(box(0.5f, 0.5f, 2.1f, 1)));
    EXPECT_FALSE(box(0, 0, 2, 2).Contains(box(0.5f, 0.5f, 1, 2.1f)));
    EXPECT_FLOAT_EQ(box(0, 0, 2, 3).GetPerimeter(), 10.0f);
    r2AABB u = box(0, 0, 1, 1);
    // The union takes the smaller lower and the larger upper bound on each axis: x from -1 to 1
    // and y from 0 to 3.
    u.Combine(box(-1, 0.5f, 0.5f, 3));
    EXPECT_EQ(u.lowerBound, r2Vec2(-1, 0));
    EXPECT_EQ(u.upperBound, r2Vec2(1, 3));
}

TEST(r2MathTest, VectorRotationAndTransformOperations)
{
    EXPECT_EQ(r2Cross(r2Vec2(1, 2), r2Vec2(3, 4)), -2.0f);
    // The scalar on the right gives (s * y, -s * x) and on the left (-s * y, s * x), so swapping
    // the operands flips the sign.
    EXPECT_EQ(r2Cross(r2Vec2(1, 2), 3.0f), r2Vec2(6, -3));
    EXPECT_EQ(r2Cross(3.0f, r2Vec2(1, 2)), r2Vec2(-6, 3));
    // A vector this short is not divided by its length. The returned 0 tells the caller that it
    // was left as it is and is not of unit length.
    r2Vec2 tiny(1e-8f, 0.0f);
    EXPECT_EQ(tiny.Normalize(), 0.0f);
    EXPECT_EQ(tiny, r2Vec2(1e-8f, 0.0f));

    r2Transform xf;
    // A quarter turn takes (1, 0) to (0, 1), and the offset (1, 2) then gives (1, 3). r2MulT
    // undoes both steps.
    xf.Set(r2Vec2(1, 2), 0.5f * r2::pi);
    const r2Vec2 p = r2Mul(xf, r2Vec2(1, 0));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 3.0f, 1e-6f);
    const r2Vec2 back = r2MulT(xf, p);
    EXPECT_NEAR(back.x, 1.0f, 1e-6f);
    EXPECT_NEAR(back.y, 0.0f, 1e-6f);

    r2Transform other;
    other.Set(r2Vec2(-3, 0.5f), 0.3f);
    // The relative transform is the inverse of xf times other, so putting xf in front of it again
    // must act like other alone.
    const r2Transform relative = r2MulT(xf, other);
    const r2Vec2 q = r2Mul(r2Mul(xf, relative), r2Vec2(0.7f, -0.2f));
    const r2Vec2 direct = r2Mul(other, r2Vec2(0.7f, -0.2f));
    EXPECT_NEAR(q.x, direct.x, 1e-5f);
    EXPECT_NEAR(q.y, direct.y, 1e-5f);
}

TEST(r2SolverSettingsTest, InitialValues)
{
    // A fresh object shows the initial values whatever other tests did to the shared settings. The
    // floats are compared exactly.
    const r2SolverSettings settings;
    EXPECT_EQ(settings.contactOffset, 0.01f);
    EXPECT_EQ(settings.maxAngularCorrection, 0.13962635f);
    EXPECT_EQ(settings.maxRotationSquared, 24674.012f);
    EXPECT_EQ(settings.angularSleepTolerance, 0.03490659f);
    EXPECT_FALSE(settings.jobOptions.useMultithreading);
    EXPECT_EQ(settings.jobOptions.interpolationPosesPerJob, 100);
    EXPECT_EQ(settings.jobOptions.newContactsPerJob, 10);
    EXPECT_EQ(settings.jobOptions.islandSolverBodyCostScale, 1);
    EXPECT_EQ(settings.jobOptions.islandSolverContactsPerJob, 50);
    // Every call must return the same object, since a change made through one call has to be seen
    // through the next.
    EXPECT_EQ(&r2GetSolverSettings(), &r2GetSolverSettings());
}
} // namespace
