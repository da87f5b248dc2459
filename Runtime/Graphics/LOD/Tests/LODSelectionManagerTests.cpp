/*
 * Exercises the selection manager on its own, with hand-built levels in place of components and
 * with times passed in, so no clock is involved. Each test adds a group, fills it through
 * UpdateGroup and asks for one camera's mask and fade at chosen distances. The camera's state
 * carries over from call to call, which is what the animated fades, the shared results and the
 * expiry tests rely on. Times therefore have to advance by more than a millisecond wherever a new
 * result is expected.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "Runtime/Graphics/LOD/LODSelectionManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A camera with a 90 degree field of view: the relative distance is twice
// the camera's distance (at a bias of 1).
CameraLODParameters CameraAt(float z)
{
    CameraLODParameters camera;
    camera.position = Vector3f(0, 0, z);
    camera.fieldOfView = 90.0f;
    return camera;
}

// Takes at most kMaximumLODLevels heights, since the arrays it fills have that fixed size. Every
// level gets the same fade width and counts as having renderers; a test that needs a billboard or
// an empty level changes the returned value.
LODGroupLevels Levels(std::vector<float> heights, int32_t fadeMode = kLODFadeModeNone, float width = 0.0f, bool animate = false)
{
    LODGroupLevels levels;
    // The eighth-level test expects this ID in the logged warning.
    levels.instanceID = 4242;
    levels.fadeMode = fadeMode;
    levels.animateCrossFading = animate;
    levels.count = static_cast<uint32_t>(heights.size());
    for (uint32_t i = 0; i < levels.count; ++i)
    {
        levels.heights[i] = heights[i];
        levels.fadeWidths[i] = width;
        levels.hasRenderers[i] = true;
    }
    return levels;
}

// Holds copies of one group's values, so a later calculation cannot alter what a test still
// compares.
struct Shown
{
    uint8_t mask;
    float fade;
};

class LODSelectionManagerTest : public testing::Test
{
protected:
    // The group's levels for a camera at z, at the time now.
    Shown At(uint32_t group, float z, double now, float deltaTime = 0.0f, InstanceID camera = 7)
    {
        // A deltaTime of 0, the default, lets no animated fade run, so tests of plain levels see
        // the final level at once.
        const LODCameraResult result = m_Manager.CalculateCameraLODs(camera, CameraAt(z), deltaTime, now);
        EXPECT_EQ(result.groupCount, m_Manager.GetGroupCount());
        return Shown{result.masks[group], result.fades[group]};
    }

    LODSelectionManager m_Manager;
};

TEST_F(LODSelectionManagerTest, GroupZeroIsNoGroupAndFreedIndicesAreReusedWithTheStatesGrown)
{
    // The one group present from the start is group 0.
    EXPECT_EQ(m_Manager.GetGroupCount(), 1u);
    // The count is shared by the whole process, so managers made elsewhere may raise it; an exact
    // value would depend on what ran before.
    EXPECT_GE(LODSelectionManager::GetManagerCount(), 1u);
    const uint32_t first = m_Manager.AddGroup();
    EXPECT_EQ(first, 1u);
    m_Manager.UpdateGroup(first, Levels({0.5f}), Vector3f(0, 0, 0), 1.0f);
    // Relative distance 2 x 0.5 = 1, below level 0's distance of 1 / 0.5 = 2.
    EXPECT_EQ(At(first, 0.5f, 1.0).mask, 0b1);

    // A camera that has a state sees the new group at once.
    const uint32_t second = m_Manager.AddGroup();
    EXPECT_EQ(second, 2u);
    m_Manager.UpdateGroup(second, Levels({0.5f}), Vector3f(0, 0, 0), 1.0f);
    // Camera 7 got its state while only the first group existed; AddGroup had to lengthen that
    // state's arrays for this index to be readable.
    EXPECT_EQ(At(second, 0.5f, 2.0).mask, 0b1);

    m_Manager.RemoveGroup(first);
    EXPECT_EQ(m_Manager.GetGroupData(first).lodCount, 0u);
    EXPECT_EQ(At(first, 0.5f, 3.0).mask, 0) << "a freed index shows nothing";
    EXPECT_EQ(m_Manager.AddGroup(), first);
}

TEST_F(LODSelectionManagerTest, LevelsFollowTheRelativeDistanceUpToTheCullDistance)
{
    const uint32_t group = m_Manager.AddGroup();
    // Distances 1/0.5 = 2, 4 and 10; cull at 10.
    m_Manager.UpdateGroup(group, Levels({0.5f, 0.25f, 0.1f}), Vector3f(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_Manager.GetGroupData(group).cullDistance, 10.0f);
    // Relative distances are 1, 3, 9.8 and 10.2 against the limits 2, 4 and 10, so the last two
    // cases lie just on either side of the cull distance.
    const struct
    {
        float z;
        uint8_t mask;
    } cases[] = {{0.5f, 0b001}, {1.5f, 0b010}, {4.9f, 0b100}, {5.1f, 0}};
    // Advancing a full second per query keeps any two from sharing a result.
    double now = 1.0;
    for (const auto& c : cases)
        EXPECT_EQ(At(group, c.z, now += 1.0).mask, c.mask) << c.z;

    m_Manager.SetLODBias(2.0f);
    // 3 / 2 = 1.5 is below 2, so level 0 shows where level 1 did.
    EXPECT_EQ(At(group, 1.5f, now += 1.0).mask, 0b001) << "a bias of 2 halves the distance";
    m_Manager.SetLODBias(1.0f);

    // The maximum level 2 of 3 shows level 2 until the cull distance.
    m_Manager.SetMaximumLODLevel(2);
    for (const auto& c : cases)
        EXPECT_EQ(At(group, c.z, now += 1.0).mask, c.z < 5.0f ? 0b100 : 0) << c.z;
    m_Manager.SetMaximumLODLevel(3);
    EXPECT_EQ(At(group, 0.5f, now += 1.0).mask, 0) << "a maximum at the level count culls";
    m_Manager.SetMaximumLODLevel(0);

    // At z = 100 the relative distance is 200, far past the cull distance of 10, so only the
    // forced mask can make a level show.
    m_Manager.SetForcedMask(group, 0b010);
    const Shown forced = At(group, 100.0f, now += 1.0);
    EXPECT_EQ(forced.mask, 0b010);
    EXPECT_EQ(forced.fade, 0.0f);
}

TEST_F(LODSelectionManagerTest, FadeParametersByModeAndATinyGroupHasNone)
{
    // Compared as bits: as a float, negative zero equals 0, and the position fade could not be
    // told from no fade.
    const uint32_t kPosition = kLODFadeByPosition;
    struct Case
    {
        const char* what;
        LODGroupLevels levels;
        float size;
        bool billboard;
        std::vector<bool> byPosition; // the levels that fade by position
        std::vector<bool> byWidth;    // the levels with a positive band
    };
    // By position, the last level takes a width band instead; with a billboard last, the level
    // before it does too. At size 1e-6 no level gets a fade, whatever the mode asks.
    std::vector<Case> cases = {
        {"cross-fade", Levels({0.5f, 0.25f, 0.1f}, kLODFadeModeCrossFade, 0.5f), 1.0f, false, {0, 0, 0}, {1, 1, 1}},
        {"size 1e-6", Levels({0.5f, 0.25f, 0.1f}, kLODFadeModeCrossFade, 0.5f), 1e-6f, false, {0, 0, 0}, {0, 0, 0}},
        {"by position", Levels({0.5f, 0.25f, 0.1f, 0.05f}, kLODFadeModeByPosition, 0.5f), 1.0f, false, {1, 1, 1, 0}, {0, 0, 0, 1}},
        {"by position, billboard", Levels({0.5f, 0.25f, 0.1f, 0.05f}, kLODFadeModeByPosition, 0.5f), 1.0f, true, {1, 1, 0, 0}, {0, 0, 1, 1}},
        {"no fade", Levels({0.5f, 0.25f}, kLODFadeModeNone, 0.5f), 1.0f, false, {0, 0}, {0, 0}},
    };
    for (Case& c : cases)
    {
        // A new group per case, so no fade of an earlier case can remain in the data.
        const uint32_t group = m_Manager.AddGroup();
        c.levels.billboardLastLevel = c.billboard;
        m_Manager.UpdateGroup(group, c.levels, Vector3f(0, 0, 0), c.size);
        const LODGroupData& data = m_Manager.GetGroupData(group);
        for (size_t j = 0; j < c.byPosition.size(); ++j)
        {
            EXPECT_EQ(data.fades[j] == kPosition, c.byPosition[j]) << c.what << " level " << j;
            EXPECT_EQ(data.fades[j] != kPosition && std::bit_cast<float>(data.fades[j]) > 0.0f, c.byWidth[j]) << c.what << " level " << j;
        }
    }
    // The band of level 0 starts where the height would be 0.5 + 0.5 x (1 - 0.5).
    const uint32_t group = m_Manager.AddGroup();
    m_Manager.UpdateGroup(group, Levels({0.5f}, kLODFadeModeCrossFade, 0.5f), Vector3f(0, 0, 0), 1.0f);
    // Width 2 - 1.333 = 0.667, measured back from the level's distance of 2.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(m_Manager.GetGroupData(group).fades[0]), 2.0f - 1.0f / 0.75f);
    // Inside the band two levels show, fading by the depth into it.
    const Shown band = At(group, 0.9f, 1.0);
    EXPECT_EQ(band.mask, 0b11);
    // At relative distance 1.8 the fade is 0.2 / 0.667 = 0.3; it falls to 0 as the camera nears 2.
    EXPECT_FLOAT_EQ(band.fade, (2.0f - 1.8f) / (2.0f - 1.0f / 0.75f));
}

TEST_F(LODSelectionManagerTest, AnAnimatedCrossingFromLevelOneToTwoFadesByTheFrameTimeOverHalfASecond)
{
    const uint32_t group = m_Manager.AddGroup();
    m_Manager.UpdateGroup(group, Levels({0.5f, 0.25f, 0.1f}, kLODFadeModeCrossFade, 0.0f, true), Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(m_Manager.GetGroupData(group).fades[0], kLODFadeAnimated);
    // The last level gets the other animated code, so code that looks for animated fades has to
    // accept both.
    EXPECT_EQ(m_Manager.GetGroupData(group).fades[2], kLODFadeAnimatedBeyondPositionRange);

    double now = 1.0;
    // The first query of a camera shows its level without a fade even though frame time is given:
    // there is no earlier level to fade from.
    EXPECT_EQ(At(group, 1.5f, now, 0.1f).mask, 0b010);
    // Past level 1's distance: both levels while the fade steps by 0.1 / 0.5.
    std::vector<float> fades;
    Shown shown = At(group, 3.0f, now += 0.1, 0.1f);
    // The bound of 10 ends the loop if the fade never finishes.
    while (shown.mask == 0b110 && fades.size() < 10)
    {
        fades.push_back(shown.fade);
        shown = At(group, 3.0f, now += 0.1, 0.1f);
    }
    // The fades are 1, 0.8, 0.6, 0.4 and 0.2; repeated float subtraction may leave a tiny
    // remainder instead of 0, which shows as a sixth entry.
    ASSERT_GE(fades.size(), 5u);
    EXPECT_LE(fades.size(), 6u);
    EXPECT_FLOAT_EQ(fades[0], 1.0f);
    for (size_t i = 1; i < fades.size(); ++i)
        EXPECT_NEAR(fades[i - 1] - fades[i], 0.2f, 1e-5f) << i;
    EXPECT_EQ(shown.mask, 0b100);
    EXPECT_EQ(shown.fade, 0.0f);

    // Without frame time nothing animates: the level shows at once.
    EXPECT_EQ(At(group, 1.5f, now += 0.1, 0.0f).mask, 0b010);
}

TEST_F(LODSelectionManagerTest, AnAnimatedLastLevelFadesOutPastTheCullDistance)
{
    const uint32_t group = m_Manager.AddGroup();
    m_Manager.UpdateGroup(group, Levels({0.5f}, kLODFadeModeCrossFade, 0.0f, true), Vector3f(0, 0, 0), 1.0f);
    double now = 1.0;
    EXPECT_EQ(At(group, 0.5f, now, 0.25f).mask, 0b01);
    // Level 0 and the cull bit while the fade falls by 0.25 / 0.5, then the
    // cull bit alone (no level shows).
    Shown shown = At(group, 1.5f, now += 0.1, 0.25f);
    // Relative distance 3 is past the only level's distance of 2. Bit 1 names no level of this
    // group; it stands for culled.
    EXPECT_EQ(shown.mask, 0b11);
    EXPECT_FLOAT_EQ(shown.fade, 1.0f);
    shown = At(group, 1.5f, now += 0.1, 0.25f);
    EXPECT_EQ(shown.mask, 0b11);
    EXPECT_FLOAT_EQ(shown.fade, 0.5f);
    shown = At(group, 1.5f, now += 0.1, 0.25f);
    EXPECT_EQ(shown.mask, 0b10);
    EXPECT_EQ(shown.fade, 0.0f);
}

// A level fading to culled shares the mask with the next bit. For index 7 that would be bit 8,
// which a uint8_t mask does not have.
TEST_F(LODSelectionManagerTest, TheEighthLevelDoesNotFadeToCulledAndSaysSo)
{
    const std::vector<float> heights = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f};
    for (bool animate : {false, true})
    {
        const uint32_t group = m_Manager.AddGroup();
        // Made anew in each pass, so the count of one record covers this UpdateGroup alone.
        LogCapture log;
        m_Manager.UpdateGroup(group, Levels(heights, kLODFadeModeCrossFade, 0.25f, animate), Vector3f(0, 0, 0), 1.0f);
        const std::vector<LogCapture::Entry> records = log.Records();
        ASSERT_EQ(records.size(), 1u) << animate;
        EXPECT_EQ(records[0].message, "Cross-fading from LOD7 to Culled is disabled.");
        EXPECT_EQ(records[0].type, kLogTypeWarning);
        EXPECT_EQ(records[0].instanceID, 4242);
        const LODGroupData& data = m_Manager.GetGroupData(group);
        // Only the last level loses its fade; level 6 still fades into level 7.
        EXPECT_NE(data.fades[6], 0u) << animate;
        EXPECT_EQ(data.fades[7], 0u) << animate;
        // The level keeps its distance, 1 / 0.2 = 5, and is still culled there, just without a
        // fade.
        EXPECT_FLOAT_EQ(data.cullDistance, 5.0f);
    }
    // An empty eighth level asks nothing.
    LODGroupLevels quiet = Levels(heights, kLODFadeModeCrossFade, 0.25f);
    quiet.hasRenderers[7] = false;
    LogCapture log;
    m_Manager.UpdateGroup(m_Manager.AddGroup(), quiet, Vector3f(0, 0, 0), 1.0f);
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(LODSelectionManagerTest, ACameraKeepsItsStateForHalfASecondAndResultsWithinAMillisecondAreShared)
{
    const uint32_t group = m_Manager.AddGroup();
    m_Manager.UpdateGroup(group, Levels({0.5f, 0.25f}), Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(At(group, 0.5f, 10.0).mask, 0b01);
    // Relative distance 3 belongs to level 1, but 0.5 ms after the first query the stored mask is
    // returned.
    EXPECT_EQ(At(group, 1.5f, 10.0005).mask, 0b01) << "the same result within a millisecond";
    EXPECT_EQ(At(group, 1.5f, 10.002).mask, 0b10);

    At(group, 1.5f, 10.0, 0.0f, 8);
    EXPECT_EQ(m_Manager.GetCameraStateCount(), 2u);
    m_Manager.ExpireCameraStates(10.4);
    // Camera 7 was last updated at 10.002 and camera 8 at 10.0, so both have idled for about 0.4
    // s.
    EXPECT_EQ(m_Manager.GetCameraStateCount(), 2u);
    m_Manager.ExpireCameraStates(10.5015);
    // Camera 8 has idled for 0.5015 s and goes; camera 7, at 0.4995 s, stays.
    EXPECT_EQ(m_Manager.GetCameraStateCount(), 1u) << "camera 8 idled for more than 0.5 s";
    m_Manager.RemoveCamera(7);
    EXPECT_EQ(m_Manager.GetCameraStateCount(), 0u);
}
} // namespace
