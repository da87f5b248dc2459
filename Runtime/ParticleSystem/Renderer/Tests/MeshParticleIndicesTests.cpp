/*
 * Copies one seven-entry index list through the four pairings of 16-bit and 32-bit source and
 * output, and checks that each adds the base vertex of 100 and returns the position just past the
 * last index written. That returned pointer lets a caller append the next copy.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Renderer/MeshParticleIndices.h"

TEST(MeshParticleIndicesTest, EveryFormPairAddsTheBaseAndMovesPastTheCount)
{
    const std::vector<uint32_t> source32 = {0, 1, 2, 2, 1, 3, 4};
    const std::vector<uint16_t> source16(source32.begin(), source32.end());
    const std::vector<uint32_t> expected = {100, 101, 102, 102, 101, 103, 104};

    // The eighth slot is a sentinel: seven indices are copied, so it has to keep its value.
    std::vector<uint32_t> out32(8, 0xDEADu);
    EXPECT_EQ(CopyMeshIndices32To32(out32.data(), source32.data(), 7, 100), out32.data() + 7);
    EXPECT_EQ(std::vector<uint32_t>(out32.begin(), out32.begin() + 7), expected) << "a partial triangle is written too";
    EXPECT_EQ(out32[7], 0xDEADu);
    // Cleared so that the next form cannot pass on the values left by the one before.
    std::fill(out32.begin(), out32.end(), 0u);
    EXPECT_EQ(CopyMeshIndices16To32(out32.data(), source16.data(), 7, 100), out32.data() + 7);
    EXPECT_EQ(std::vector<uint32_t>(out32.begin(), out32.begin() + 7), expected);

    std::vector<uint16_t> out16(7, 0);
    EXPECT_EQ(CopyMeshIndices32To16(out16.data(), source32.data(), 7, 100), out16.data() + 7);
    EXPECT_EQ(std::vector<uint32_t>(out16.begin(), out16.end()), expected);
    std::fill(out16.begin(), out16.end(), uint16_t{0});
    EXPECT_EQ(CopyMeshIndices16To16(out16.data(), source16.data(), 7, 100), out16.data() + 7);
    EXPECT_EQ(std::vector<uint32_t>(out16.begin(), out16.end()), expected);

    // A 16-bit output narrows.
    const uint32_t wide[3] = {0, 1, 2};
    uint16_t narrow[3];
    // 0 + 65535 still fits, while 1 + 65535 = 65536 keeps only its low 16 bits and becomes 0.
    CopyMeshIndices32To16(narrow, wide, 3, 65535);
    EXPECT_EQ(narrow[0], 65535);
    EXPECT_EQ(narrow[1], 0);
    EXPECT_EQ(CopyMeshIndices16To16(narrow, source16.data(), 0, 5), narrow);
}
