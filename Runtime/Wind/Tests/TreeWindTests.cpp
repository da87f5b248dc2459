/*
 * Checks the wind of a single tree against hand-computed numbers, then the manager that feeds such
 * winds from wind zones. The first group drives a TreeWind directly: an Advance sets the clock,
 * SetWind starts a change, and further Advance calls move through it before the outputs are read.
 * The second group calls TreeWindManager::Update with absolute times and lets the zones listed in
 * the fixture's WindManager supply direction and strength. Order matters in both, because
 * durations are fixed when SetWind is called and an update flag counts for one Update.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Wind/TreeWind.h"
#include "Runtime/Wind/WindManager.h"

namespace
{
// Every curve's sample i is base + i, so the sample a lookup took shows.
void FillCurves(TreeWindParameters& params)
{
    auto fill = [](TreeWindCurve& curve, float base)
    {
        for (int i = 0; i < kTreeWindCurveSamples; ++i)
            curve.samples[i] = base + static_cast<float>(i);
    };
    for (TreeWindCurve& curve : params.frequencies)
        fill(curve, 1.0f);
    fill(params.globalHeight, 10.0f);
    fill(params.branchWhip[0], 20.0f);
    // Gives the twitch output a non-zero numerator, so that its division by the oscillator speed
    // can be checked.
    params.leaves[0].twitchScalar = 3.0f;
}

TEST(TreeWind, CurveLookupTakesTheEndSamplesAtZeroAndOne)
{
    TreeWindCurve curve;
    for (int i = 0; i < kTreeWindCurveSamples; ++i)
        curve.samples[i] = 10.0f + static_cast<float>(i);
    EXPECT_FLOAT_EQ(TreeWind::EvaluateCurve(curve, 0.0f), 10.0f);
    // With ten samples, position 1 maps to index 9 and has no later sample to blend with, so both
    // ends of the lookup are sample 9.
    EXPECT_FLOAT_EQ(TreeWind::EvaluateCurve(curve, 1.0f), 19.0f) << "E = F = 9";
    // 0.5 * 9 = 4.5, halfway between sample 4 (14) and sample 5 (15). The negative position below
    // is held at the first sample.
    EXPECT_FLOAT_EQ(TreeWind::EvaluateCurve(curve, 0.5f), 14.5f);
    EXPECT_FLOAT_EQ(TreeWind::EvaluateCurve(curve, -0.5f), 10.0f);
}

TEST(TreeWind, FirstAdvanceHasNoDeltaSoPhasesStayAndNoGustStarts)
{
    TreeWind wind;
    FillCurves(wind.params);
    wind.gustingEnabled = true;
    // Gusts are made very frequent so that one would be likely here if the first step counted as
    // elapsed time.
    wind.params.gustFrequency = 100.0f;
    wind.params.gustStrengthMin = wind.params.gustStrengthMax = 0.5f;
    // The first call only sets the clock. Were its 5 seconds taken as a delta, phase 0 would
    // already be 5 * 1.
    wind.Advance(5.0);
    for (float phase : wind.phases)
        EXPECT_EQ(phase, 0.0f);
    EXPECT_EQ(wind.currentGust, 0.0f);
    EXPECT_EQ(wind.gustStartTime, 0.0);
    EXPECT_EQ(wind.lastTime, 5.0);

    // A second step moves every phase by delta times its speed at C = 0.
    wind.Advance(5.5);
    EXPECT_FLOAT_EQ(wind.phases[0], 0.5f * 1.0f);
}

TEST(TreeWind, ZeroResponseJumpsTheDirectionAndKeepsTheStrength)
{
    TreeWind wind;
    FillCurves(wind.params);
    // Sets the clock, so the Advance after SetWind, at the same time, has a delta of zero and
    // shows what a change without duration does by itself.
    wind.Advance(1.0);
    wind.SetWind(Vector3f(1.0f, 0.0f, 0.0f), 0.8f);
    wind.Advance(1.0);
    EXPECT_FLOAT_EQ(wind.currentDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(wind.currentStrength, 0.0f) << "the strength factor is 0 while its change has no duration";
    // Strength 0 and no gust: C = 0 and every curve takes its first sample.
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindVector).w, 0.0f);
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindGlobal).y, 10.0f);
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindBranchWhip).x, 20.0f);
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindGlobal).z, 1.0f) << "1 when the first global scalar is 0";
}

TEST(TreeWind, FullStrengthTakesTheLastSamplesAndTheTwitchDividesBySpeed)
{
    TreeWind wind;
    FillCurves(wind.params);
    wind.params.strengthResponse = 1.0f;
    wind.Advance(0.0);
    wind.SetWind(Vector3f(0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_DOUBLE_EQ(wind.strengthChangeEnd, 1.0) << "response times change (1) plus half of none";
    wind.Advance(0.5);
    EXPECT_FLOAT_EQ(wind.currentStrength, 0.5f) << "eased: 0.5^2 * (3 - 1)";
    // One second past the end of the change: the factor is held at 1 rather than carried on beyond
    // it.
    wind.Advance(2.0);
    EXPECT_FLOAT_EQ(wind.currentStrength, 1.0f);
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindVector).w, 1.0f);
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindGlobal).y, 19.0f);
    // Oscillator 5's speed at C = 1 is 10: the twitch is 10 * 3 / 10.
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindLeaf1Twitch).y, 3.0f);
    // The twitch's z is the phase of the same oscillator whose speed divides its y.
    EXPECT_FLOAT_EQ(wind.GetOutput(kTreeWindLeaf1Twitch).z, wind.phases[5]);
}

TEST(TreeWind, TurningThroughTheMiddleDirection)
{
    TreeWind wind;
    wind.Advance(0.0);
    wind.SetWind(Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    wind.Advance(0.0);
    ASSERT_FLOAT_EQ(wind.currentDirection.x, 1.0f);
    // Raised only now, so that the turn to +x above was immediate and gives this slower turn an
    // exact starting direction.
    wind.params.directionResponse = 2.0f;
    wind.SetWind(Vector3f(0.0f, 0.0f, 1.0f), 0.0f);
    // A right angle: change 0.5, so 2 * 0.5 + 2 * 0.5 * 0.5 = 1.5 seconds.
    EXPECT_DOUBLE_EQ(wind.directionChangeEnd, 1.5);
    // Halfway between +x and +z is (1, 0, 1) normalised, hence 1 / sqrt(2) on both axes.
    EXPECT_NEAR(wind.middleDirection.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(wind.middleDirection.z, 0.70710678f, 1e-6f);
    wind.Advance(0.75); // f = 0.5, h = 0.5: the middle direction
    EXPECT_NEAR(wind.currentDirection.x, 0.70710678f, 1e-6f);
    wind.Advance(1.5);
    EXPECT_NEAR(wind.currentDirection.z, 1.0f, 1e-6f);
}

TEST(TreeWind, GustsNeverPushTheEffectiveStrengthPastOne)
{
    TreeWind wind;
    FillCurves(wind.params);
    wind.gustingEnabled = true;
    wind.params.strengthResponse = 0.5f;
    wind.params.gustFrequency = 100.0f;
    // Uncapped, a gust of 0.9 on the wind's strength of 0.6 would reach 1.5. The cap leaves a gust
    // at most 0.4 once the strength has settled.
    wind.params.gustStrengthMin = wind.params.gustStrengthMax = 0.9f;
    wind.params.gustDurationMin = wind.params.gustDurationMax = 0.2f;
    wind.params.gustRiseScale = wind.params.gustFallScale = 1.0f;
    wind.Advance(0.0);
    wind.SetWind(Vector3f(1.0f, 0.0f, 0.0f), 0.6f);
    int gusts = 0;
    // 600 frames at 60 per second cover ten seconds, through the rise in strength and the steady
    // wind after it.
    for (int frame = 1; frame <= 600; ++frame)
    {
        const double now = frame / 60.0;
        wind.Advance(now);
        // Exact comparison is meant: the start time equals this frame's time only when this
        // Advance began the gust. The target is checked just then, because the cap uses the
        // strength of that moment.
        if (wind.gustStartTime == now)
        {
            ++gusts;
            EXPECT_LE(wind.gustTarget, 1.0 - wind.currentStrength + 1e-6) << "at " << now;
        }
        EXPECT_LE(wind.GetOutput(kTreeWindVector).w, 1.0f);
        EXPECT_GE(wind.currentGust, 0.0f);
    }
    // Without this, the check on gustTarget could pass by not running at all.
    EXPECT_GT(gusts, 0);
}

// The TreeWindManager under test is not handed m_Winds. A WindManager makes itself the one
// GetWindManager returns when it is constructed, so the fixture needs only to own it.
class TreeWindManagerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            Object::DeleteInstance(object);
    }
    IWindZone& AddZone(int32_t mode, const Vector3f& position, float main)
    {
        GameObject& object = MakeTestGameObject("Wind");
        m_Objects.push_back(&object);
        object.GetTransform().SetPosition(position);
        // A deque keeps earlier elements in place when it grows. The returned references and the
        // manager's list, whose node sits inside the zone, both rely on that.
        IWindZone& zone = m_Zones.emplace_back();
        zone.gameObject = &object;
        zone.mode = mode;
        zone.radius = 10.0f;
        zone.windMain = main;
        m_Winds.AddZone(zone);
        return zone;
    }

    WindManager m_Winds;
    std::deque<IWindZone> m_Zones;
    std::vector<GameObject*> m_Objects;
};

TEST_F(TreeWindManagerTest, FlaggedWindsFollowTheWindAndTheOthersOnlyKeepTime)
{
    AddZone(IWindZone::kDirectional, Vector3f(0.0f, 0.0f, 0.0f), 0.5f); // along +z
    // The zone lies 3 below the box and its radius is 10, so it reaches the trees.
    AddZone(IWindZone::kSpherical, Vector3f(0.0f, -3.0f, 0.0f), 0.25f); // below the trees: up
    TreeWindManager manager;
    TreeWind flagged;
    TreeWind idle;
    FillCurves(flagged.params);
    FillCurves(idle.params);
    manager.AddGlobalWind(flagged);
    manager.AddGlobalWind(idle);
    LocalTreeWind* local = manager.CreateLocalWind(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(manager.GetLocalWinds().size(), 1u);

    manager.Update(1.0f);
    manager.Update(2.0f);
    // Set by hand after two updates, so that any phase step taken for the unflagged wind in the
    // third would show.
    idle.phases[0] = 7.0f;
    manager.GetGlobalWinds()[0].needsUpdate = 1;
    local->needsUpdate = 1;
    manager.Update(3.0f);

    // The global wind: the directional zones only.
    EXPECT_FLOAT_EQ(flagged.targetDirection.z, 1.0f);
    // The directional zone's 0.5 alone; the spherical zone would have added 0.25 upwards.
    EXPECT_FLOAT_EQ(flagged.targetStrength, 0.5f);
    // The argument of Update is the current time, not a step: 3, not 1 + 2 + 3.
    EXPECT_EQ(flagged.lastTime, 3.0);
    EXPECT_EQ(manager.GetGlobalWinds()[0].needsUpdate, 0);
    // The idle wind kept its phases; only its time moved.
    EXPECT_EQ(idle.phases[0], 7.0f);
    EXPECT_EQ(idle.lastTime, 3.0);
    EXPECT_EQ(idle.targetStrength, 0.0f);
    // The local wind: the global wind plus the spherical zone around it.
    const Vector3f sum(0.0f, 0.25f, 0.5f);
    // sqrt(0.25 * 0.25 + 0.5 * 0.5) is about 0.559, which makes the upward part of the direction
    // about 0.447.
    EXPECT_NEAR(local->wind.targetStrength, Magnitude(sum), 1e-6f);
    EXPECT_NEAR(local->wind.targetDirection.y, 0.25f / Magnitude(sum), 1e-6f);
    EXPECT_EQ(local->needsUpdate, 0);
    EXPECT_FLOAT_EQ(manager.GetLatestUpdateTime(), 3.0f);

    manager.DestroyLocalWind(local);
    EXPECT_TRUE(manager.GetLocalWinds().empty());
}

TEST_F(TreeWindManagerTest, WithoutWindAFlaggedWindKeepsItsDirectionAtStrengthZero)
{
    TreeWindManager manager;
    TreeWind wind;
    // Without zones the wind sums to a zero vector, which has no direction. The old one must
    // survive while the strength drops from 0.7 to 0.
    wind.targetDirection = Vector3f(0.0f, 1.0f, 0.0f);
    wind.targetStrength = 0.7f;
    manager.AddGlobalWind(wind);
    manager.GetGlobalWinds()[0].needsUpdate = 1;
    manager.Update(1.0f);
    EXPECT_FLOAT_EQ(wind.targetDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(wind.targetStrength, 0.0f);
    // Local winds are freed with the manager.
    manager.CreateLocalWind(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
}
} // namespace
