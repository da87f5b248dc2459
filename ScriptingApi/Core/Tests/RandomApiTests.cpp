/*
 * Pins the scripting Random calls to exact words of the engine's global generator. The fixture
 * saves the generator's state, seeds it with 1, 2, 3, 4 and puts the old state back, so each test
 * starts from the same sequence. Where the number of draws matters, the tests compare generator
 * states and not results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/GlobalRandom.h"
#include "Runtime/Math/Scripting/Random.bindings.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using VeltoEngine::Random;
using VeltoEngine::Vector3;

class RandomApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The base is the plain gtest fixture, so the scripting environment has to be brought up
        // here.
        apitest::EnsureScriptingApiTestEnvironment();
        m_Saved = GetGlobalRandomState();
        SetGlobalRandomStateForTests(XorShift128State{1, 2, 3, 4});
    }
    void TearDown() override { SetGlobalRandomStateForTests(m_Saved); }

    XorShift128State m_Saved{};
};

TEST_F(RandomApiTest, FloatsComeFromTheLow23BitsOfTheNextWordsWithBothEndsPossible)
{
    // The first xorshift word from this seed is 2061: 1 ^ 2048 = 2049, then 4 ^ 2049 ^ 8 = 2061.
    // The factor is about 1 / (2^23 - 1), so low bits 0x7FFFFF give exactly 1, and the upper nine
    // bits change nothing.
    EXPECT_EQ(Random::get_value(), 2061.0f * 1.1920930e-7f);
    EXPECT_NEAR(2061.0f * 1.1920930e-7f, 2.456904e-4f, 1e-9f);
    EXPECT_EQ(Random::get_value(), 6175.0f * 1.1920930e-7f);
    EXPECT_EQ(RandomWordToFloat(0xFF7FFFFFu), 1.0f);
    EXPECT_EQ(RandomWordToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(RandomWordToFloat(0xFF800000u), 0.0f);
}

TEST_F(RandomApiTest, IntegerRangesExcludeMaxGoDownwardsAndDrawNothingForEqualEnds)
{
    // The first word is 2061, and 2061 % 10 = 1.
    EXPECT_EQ(Random::RangeInt(0, 10), 1);
    const XorShift128State before = GetGlobalRandomState();
    EXPECT_EQ(Random::RangeInt(5, 5), 5);
    EXPECT_EQ(GetGlobalRandomState(), before);
    for (int i = 0; i < 500; ++i)
    {
        const int32_t up = Random::RangeInt(0, 10);
        EXPECT_TRUE(up >= 0 && up < 10) << up;
        // With the ends swapped the second argument is still the one left out: 10 can come up, 0
        // cannot.
        const int32_t down = Random::RangeInt(10, 0);
        EXPECT_TRUE(down >= 1 && down <= 10) << down;
    }
}

TEST_F(RandomApiTest, FloatRangesAndSpherePoints)
{
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    // f * min + (1 - f) * max: the first float is tiny, so nearly max.
    SetGlobalRandomStateForTests(XorShift128State{1, 2, 3, 4});
    EXPECT_NEAR(Random::Range(0.0f, 10.0f), 10.0f, 0.01f);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3 on = Random::get_onUnitSphere();
        EXPECT_NEAR(Vector3::Magnitude(on), 1.0f, 1e-6f);
        const Vector3 inside = Random::get_insideUnitSphere();
        EXPECT_LE(Vector3::Magnitude(inside), 1.0f + 1e-6f);
        const float range = Random::Range(-1.0f, 3.0f);
        EXPECT_TRUE(range >= -1.0f && range <= 3.0f) << range;
    }
    // Three draws make an inside point, two an on point.
    SetGlobalRandomStateForTests(XorShift128State{1, 2, 3, 4});
    // Both runs start from one state, so equal end states mean equal word counts: two draws plus
    // one raw word match three.
    Random::get_insideUnitSphere();
    const XorShift128State afterInside = GetGlobalRandomState();
    SetGlobalRandomStateForTests(XorShift128State{1, 2, 3, 4});
    Random::get_onUnitSphere();
    GlobalRandomNext();
    EXPECT_EQ(GetGlobalRandomState(), afterInside);
}
} // namespace
