/*
 * Checks the sort keys, pair sorting, matrix inverse and normal bend used when particles are
 * drawn. The fixture holds one render header and one particle set; a test fills them with
 * MakeParticles, then calls Order, which returns the sorted indices and keeps the full pairs in
 * m_Pairs for checks on keys. Order takes the entry count separately from the particle count, so
 * tests can see the padding and entries left untouched. The remaining tests call free functions
 * directly with fixed or seeded input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSortKeys.h"

namespace
{
class ParticleSortKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The header is cleared as raw bytes, so flags start at 0 and the camera is perspective
        // unless a test sets the orthographic flag. The identity matrices put the camera at the
        // origin.
        std::memset(&m_RenderData, 0, sizeof(m_RenderData));
        for (int i = 0; i < 3; ++i)
            m_RenderData.worldToCamera[i][i] = 1.0f;
        m_RenderData.simulationToWorld = Matrix4x4f::identity;
    }

    void MakeParticles(const std::vector<Vector3f>& positions)
    {
        m_Particles.Reserve(8);
        m_Particles.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            m_Particles.position.x[i] = positions[i].x;
            m_Particles.position.y[i] = positions[i].y;
            m_Particles.position.z[i] = positions[i].z;
            m_Particles.agePercent[i] = 50.0f;
            m_Particles.invStartLifetime[i] = 1.0f;
        }
    }

    std::vector<uint32_t> Order(uint16_t mode, size_t entries)
    {
        // Index 99 belongs to no particle here, so an entry that still holds it was not written.
        std::vector<ParticleSortPair> pairs(entries, ParticleSortPair{99, 0.0f});
        ComputeParticleSortKeys(m_RenderData, m_Particles, mode, pairs.data());
        m_Pairs = pairs;
        std::vector<uint32_t> order;
        for (const ParticleSortPair& pair : pairs)
            order.push_back(pair.index);
        return order;
    }

    ParticleSystemRenderData m_RenderData;
    ParticleSystemParticles m_Particles{kMemDefault};
    std::vector<ParticleSortPair> m_Pairs;
};

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
} // namespace

TEST_F(ParticleSortKeysTest, ByDistanceDrawsTheFarthestFirstInParticleSpace)
{
    // The system is moved by (5, 0, 0): stored positions at distances 1, 5
    // and 3 from the camera at the world origin.
    m_RenderData.simulationToWorld.Get(0, 3) = 5.0f;
    MakeParticles({Vector3f(-6.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(-2.0f, 0.0f, 0.0f)});
    EXPECT_EQ(Order(kParticleSortByDistance, 4), (std::vector<uint32_t>{1, 2, 0, 0}));
    // The farthest particle stands at world x = 5, and its key is the negated squared distance:
    // -(5 x 5) = -25.
    EXPECT_FLOAT_EQ(m_Pairs[0].key, -25.0f);
}

TEST_F(ParticleSortKeysTest, OrthographicDistanceKeysPutParticlesBehindTheCameraLast)
{
    m_RenderData.flags = kParticleRenderOrthographic;
    MakeParticles({Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, -3.0f)});
    // The view looks down -z: z = -5, -3 and -1 are in front, farthest first, and z = 2 is behind.
    EXPECT_EQ(Order(kParticleSortByDistance, 4), (std::vector<uint32_t>{2, 3, 0, 1}));
    EXPECT_FLOAT_EQ(m_Pairs[3].key, -1e-6f);
}

TEST_F(ParticleSortKeysTest, LifetimeModesOrderByTheRemainingLifetime)
{
    MakeParticles({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)});
    // Lifetimes of 2 s: 0.2 s and 1.5 s left.
    m_Particles.invStartLifetime[0] = m_Particles.invStartLifetime[1] = 0.5f;
    m_Particles.agePercent[0] = 90.0f;
    m_Particles.agePercent[1] = 25.0f;
    EXPECT_EQ(Order(kParticleSortOldestLast, 4), (std::vector<uint32_t>{1, 0, 0, 0}));
    // The key is the remaining percent over the inverse lifetime: (100 - 25) / 0.5 = 150, against
    // (100 - 90) / 0.5 = 20 for particle 0.
    EXPECT_FLOAT_EQ(m_Pairs[0].key, 150.0f);
    EXPECT_EQ(Order(kParticleSortYoungestLast, 4), (std::vector<uint32_t>{0, 1, 1, 1}));
    // Past the end of life the key stays 0.
    m_Particles.agePercent[0] = 120.0f;
    Order(kParticleSortYoungestLast, 4);
    EXPECT_EQ(m_Pairs[0].key, 0.0f);
}

TEST_F(ParticleSortKeysTest, EntriesUpToTheNextFourRepeatTheLastAndNoneWritesNothing)
{
    MakeParticles({Vector3f(0, 0, -1), Vector3f(0, 0, -2), Vector3f(0, 0, -3), Vector3f(0, 0, -4), Vector3f(0, 0, -5)});
    const std::vector<uint32_t> order = Order(kParticleSortByDistance, 9);
    // Five particles round up to eight entries; the ninth keeps its 99.
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 3, 2, 1, 0, 0, 0, 0, 99}));
    for (size_t i = 5; i < 8; ++i)
        EXPECT_EQ(m_Pairs[i].key, m_Pairs[4].key);
    EXPECT_EQ(Order(kParticleSortNone, 9), std::vector<uint32_t>(9, 99u));
}

TEST(ParticlePairSortTest, BothOrdersSortByTheKeyBitsForEveryBudget)
{
    std::mt19937 random(11);
    for (size_t count : {0u, 1u, 31u, 32u, 65u, 300u})
    {
        for (size_t budget : {size_t{0}, size_t{1}, count})
        {
            std::vector<ParticleSortPair> pairs;
            for (size_t i = 0; i < count; ++i)
                pairs.push_back(ParticleSortPair{static_cast<uint32_t>(i), -static_cast<float>(random() % 40)});
            std::vector<ParticleSortPair> down = pairs;
            std::vector<ParticleSortPair> up = pairs;
            SortParticlePairsDescending(down.data(), down.data() + down.size(), budget);
            SortParticlePairsAscending(up.data(), up.data() + up.size(), budget);
            for (size_t i = 1; i < count; ++i)
            {
                // Keys are zero or negative, and among negative floats a larger magnitude has
                // larger unsigned bits: -2 is 0xC0000000, -1 is 0xBF800000. Descending bits
                // therefore put the farthest particle first.
                EXPECT_GE(Bits(down[i - 1].key), Bits(down[i].key)) << count << " " << budget;
                EXPECT_LE(Bits(up[i - 1].key), Bits(up[i].key)) << count << " " << budget;
            }
            // Ordered keys alone would not show a lost or doubled pair, so the indices must still
            // be 0 to count - 1.
            std::vector<uint32_t> indices;
            for (const ParticleSortPair& pair : down)
                indices.push_back(pair.index);
            std::sort(indices.begin(), indices.end());
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(indices[i], i);
        }
    }
}

TEST(ParticleJobMatrixTest, TheInverseUndoesTheMatrixAndDegenerateMatricesStayFinite)
{
    // A quarter turn scaled by 2 in the xy plane and by 3 along z; its determinant is 12.
    const float m[3][3] = {{0.0f, -2.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
    float inverse[3][3];
    InvertParticleJobMatrix3x3(m, inverse);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += m[r][k] * inverse[k][c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
        }
    // The z row is zero, so there is no true inverse; the x and y part must still come out as
    // usual.
    const float flat[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    InvertParticleJobMatrix3x3(flat, inverse);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(inverse[r][c]));
    EXPECT_NEAR(inverse[0][0], 1.0f, 1e-5f);
    const float zero[3][3] = {};
    InvertParticleJobMatrix3x3(zero, inverse);
    EXPECT_EQ(inverse[1][1], 0.0f);
}

TEST(ParticleNormalBendTest, BillboardsBendByHalfTheRootOfTwo)
{
    EXPECT_FLOAT_EQ(ComputeParticleNormalBend(kParticleRenderBillboard, 0.0f), 0.70710677f);
    EXPECT_FLOAT_EQ(ComputeParticleNormalBend(kParticleRenderStretched, 0.0f), 1.0f);
    EXPECT_NEAR(ComputeParticleNormalBend(kParticleRenderStretched, 1.0f), 0.0f, 1e-6f);
}
