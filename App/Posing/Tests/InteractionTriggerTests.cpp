/*
 * Checks how interaction triggers choose a range for a character, from the single range test up to
 * the trigger's choice. The first test calls IsInRange directly with positions and a face target;
 * the later ones go through GetBestRangeIndex, which returns an index into the trigger's ranges or
 * -1. Position and facing both have to pass, and the facing error in degrees then ranks the ranges
 * that did. The last test removes one required part of the trigger at a time and counts the
 * warnings.
 */
#include <cmath>
#include <string>

#include "App/Posing/Interaction/InteractionTriggerComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/GroundingTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace interaction_trigger_tests
{
using managed::Ref;
using Posing::InteractionTriggerComponent;
using Posing::TriggerRange;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Triggers on real box colliders, the character a plain transform facing +z
// (or turned as a case asks).
class InteractionTriggerTest : public GroundingTest
{
protected:
    void SetUp() override
    {
        GroundingTest::SetUp();
        EnsureInteractionTestAssembly();
    }

    // The face target is placed at (0, 0, 3) whatever the trigger's position, so a test that moves
    // or turns the trigger has to place the target itself. Passing false leaves out the box, which
    // the missing-collider case relies on.
    Ref<InteractionTriggerComponent> MakeTrigger(Vector3 position, bool withCollider = true)
    {
        GameObject& object = MakeGameObject("Trigger", nullptr, Vector3f(position.x, position.y, position.z));
        if (withCollider)
        {
            BoxCollider* collider = CreateObjectFromCode<BoxCollider>();
            object.AddComponentInternal(collider);
            collider->SetSize(Vector3f(1.0f, 1.0f, 1.0f));
        }
        Ref<InteractionTriggerComponent> trigger = AddKitComponent<InteractionTriggerComponent>(object);
        trigger->faceTarget = MakePoint("FaceTarget", Vector3f(0.0f, 0.0f, 3.0f));
        return trigger;
    }
};

// For a disc, offset is the centre and radius its size. For an orbit, the offset's distance is the
// ring's middle and radius reaches to both sides of it: offset 2 with radius 0.5 accepts distances
// 1.5 to 2.5. Angles are in degrees.
Ref<TriggerRange> Range(Vector3 offset, bool orbit, float radius, float maxAngle = 50.0f, float angleOffset = 0.0f)
{
    Ref<TriggerRange> range = managed::New<TriggerRange>();
    range->offset = offset;
    range->orbit = orbit;
    range->radius = radius;
    range->maxAngle = maxAngle;
    range->angleOffset = angleOffset;
    return range;
}

// Keeps the listed order, which matters because ties are settled by index.
Ref<Posing::TriggerRangeArray> Ranges(std::initializer_list<Ref<TriggerRange>> ranges)
{
    Ref<Posing::TriggerRangeArray> array = managed::NewArray<Ref<TriggerRange>>(static_cast<int32_t>(ranges.size()));
    int32_t i = 0;
    for (const Ref<TriggerRange>& range : ranges)
        (*array)[i++] = range;
    return array;
}

TEST_F(InteractionTriggerTest, RangesTestWhereTheCharacterStandsAndHowItFaces)
{
    struct Case
    {
        const char* name;
        Ref<TriggerRange> range;
        Vector3 character;
        float yaw;
        Vector3 faceTarget;
        bool inRange;
        // The error expected from IsInRange, also checked when the range is refused: 180 for a
        // wrong position, the real angle for a wrong facing.
        float error;
    };
    const Vector3 ahead(0.0f, 0.0f, 3.0f);
    // Edges count as inside: at z 1.5 the character is 0.5 from the disc centre at z 1, equal to
    // the radius, while 1.625 is 0.625 away and fails. These distances are exact in binary floats,
    // so rounding doesn't blur the edge cases. For the angle, a target at (2, 0, 2) lies 45
    // degrees right of +z: inside the default limit of 50, outside 40, and back to error 0 with an
    // angle offset of -45 or a character yaw of 45.
    const Case cases[] = {
        {"disc centre", Range(Vector3(0.0f, 0.0f, 1.0f), false, 0.5f), Vector3(0.0f, 0.0f, 1.0f), 0.0f, ahead, true, 0.0f},
        {"disc edge", Range(Vector3(0.0f, 0.0f, 1.0f), false, 0.5f), Vector3(0.0f, 0.0f, 1.5f), 0.0f, ahead, true, 0.0f},
        {"beyond the disc", Range(Vector3(0.0f, 0.0f, 1.0f), false, 0.5f), Vector3(0.0f, 0.0f, 1.625f), 0.0f, ahead, false, 180.0f},
        {"inner ring edge", Range(Vector3(0.0f, 0.0f, 2.0f), true, 0.5f), Vector3(1.5f, 0.0f, 0.0f), 0.0f, Vector3(1.5f, 0.0f, 3.0f), true,
         0.0f},
        {"outer ring edge", Range(Vector3(0.0f, 0.0f, 2.0f), true, 0.5f), Vector3(0.0f, 0.0f, -2.5f), 0.0f, ahead, true, 0.0f},
        {"inside the ring", Range(Vector3(0.0f, 0.0f, 2.0f), true, 0.5f), Vector3(0.0f, 0.0f, 1.375f), 0.0f, ahead, false, 180.0f},
        {"outside the ring", Range(Vector3(0.0f, 0.0f, 2.0f), true, 0.5f), Vector3(0.0f, 0.0f, -2.625f), 0.0f, ahead, false, 180.0f},
        // The face target 45 degrees to the right, height ignored.
        {"within the angle", Range(Vector3(0.0f, 0.0f, 0.0f), false, 1.0f), Vector3(0.0f, 0.0f, 0.0f), 0.0f, Vector3(2.0f, 5.0f, 2.0f), true,
         45.0f},
        {"beyond the angle", Range(Vector3(0.0f, 0.0f, 0.0f), false, 1.0f, 40.0f), Vector3(0.0f, 0.0f, 0.0f), 0.0f,
         Vector3(2.0f, 0.0f, 2.0f), false, 45.0f},
        {"turned by the angle offset", Range(Vector3(0.0f, 0.0f, 0.0f), false, 1.0f, 40.0f, -45.0f), Vector3(0.0f, 0.0f, 0.0f), 0.0f,
         Vector3(2.0f, 0.0f, 2.0f), true, 0.0f},
        {"character turned toward it", Range(Vector3(0.0f, 0.0f, 0.0f), false, 1.0f, 40.0f), Vector3(0.0f, 0.0f, 0.0f), 45.0f,
         Vector3(2.0f, 0.0f, 2.0f), true, 0.0f},
        {"standing on the face target", Range(Vector3(0.0f, 0.0f, 0.0f), false, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), 0.0f,
         Vector3(0.0f, 0.0f, 0.0f), true, 180.0f},
    };
    Ref<VeltoEngine::Transform> character = MakePoint("Character", Vector3f::zero);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        character->set_position(c.character);
        character->set_rotation(Quaternion::Euler(0.0f, c.yaw, 0.0f));
        // No case expects a value near -1, so an error left unwritten by IsInRange fails the check
        // below.
        float error = -1.0f;
        // The trigger is taken to stand unturned at the origin, so the offset serves unchanged as
        // the world position of the range.
        const Vector3 offsetPoint = c.range->offset;
        EXPECT_EQ(c.range->IsInRange(character.Get(), error, Vector3(0.0f, 0.0f, 0.0f), offsetPoint, c.faceTarget), c.inRange);
        EXPECT_NEAR(error, c.error, 1e-3f);
    }
}

TEST_F(InteractionTriggerTest, TheBestRangeHasTheSmallestErrorAndTheLaterOfEqualOnesWins)
{
    // The trigger stands at x 10 turned a quarter about up: a range offset
    // along its +z lies along world +x.
    Ref<InteractionTriggerComponent> trigger = MakeTrigger(Vector3(10.0f, 0.0f, 0.0f));
    Posing::TransformOf(trigger.Get())->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // Seen from the character at (12, 0, 0) the target lies (3, 0, 3) away, 45 degrees right of
    // +z. The character's yaw of 45 matches that, so a range without an angle offset has error 0.
    trigger->faceTarget->set_position(Vector3(15.0f, 0.0f, 3.0f));
    Ref<VeltoEngine::Transform> character = MakePoint("Character", Vector3f(12.0f, 0.0f, 0.0f));
    character->set_rotation(Quaternion::Euler(0.0f, 45.0f, 0.0f));

    struct Case
    {
        const char* name;
        Ref<Posing::TriggerRangeArray> ranges;
        int32_t best;
    };
    // Offset (0, 0, 2) turns into world (12, 0, 0), right under the character, while (0, 0, -2)
    // lands at x 8, 4 m away and out of a 0.5 radius. The ring with offset 0 and radius 2.5
    // reaches the character, who stands 2 m from the trigger. Turned by 45 degrees it still passes
    // its limit of 50, so the last case is decided by error and not by range.
    const Case cases[] = {
        {"no ranges", nullptr, -1},
        {"out of every range", Ranges({Range(Vector3(0.0f, 0.0f, 5.0f), false, 0.5f)}), -1},
        {"offset turned with the trigger", Ranges({Range(Vector3(0.0f, 0.0f, -2.0f), false, 0.5f), Range(Vector3(0.0f, 0.0f, 2.0f), false, 0.5f)}),
         1},
        {"equal errors: the later", Ranges({Range(Vector3(0.0f, 0.0f, 2.0f), false, 0.5f), Range(Vector3(0.0f, 0.0f, 0.0f), true, 2.5f)}), 1},
        // The character faces the face target: the ring's angle offset
        // puts it 45 degrees off, so the disc wins though it comes first.
        {"smaller error first", Ranges({Range(Vector3(0.0f, 0.0f, 2.0f), false, 0.5f), Range(Vector3(0.0f, 0.0f, 0.0f), true, 2.5f, 50.0f, 45.0f)}),
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        trigger->ranges = c.ranges;
        EXPECT_EQ(trigger->GetBestRangeIndex(character.Get()), c.best);
    }
}

TEST_F(InteractionTriggerTest, ACharacterOnTheFaceTargetIsInRangeWithTheLargestError)
{
    Ref<InteractionTriggerComponent> trigger = MakeTrigger(Vector3(0.0f, 0.0f, 0.0f));
    Ref<VeltoEngine::Transform> character = MakePoint("Character", Vector3f(0.0f, 0.0f, 3.0f));
    // Both discs are centred on the character, who stands exactly on the face target MakeTrigger
    // placed. The angle limit of 0 shows that no facing is demanded there.
    trigger->ranges = Ranges({Range(Vector3(0.0f, 0.0f, 3.0f), false, 0.5f, 0.0f), Range(Vector3(0.0f, 0.0f, 3.0f), false, 0.5f, 0.0f)});
    // No facing to test: both pass with 180, and the later one wins.
    EXPECT_EQ(trigger->GetBestRangeIndex(character.Get()), 1);
    (*trigger->ranges)[1]->offset = Vector3(0.0f, 0.0f, 5.0f);
    // The second disc is now 2 m away with radius 0.5, so the first is left. It wins although its
    // error is 180, so that value alone doesn't mean out of range.
    EXPECT_EQ(trigger->GetBestRangeIndex(character.Get()), 0);
}

TEST_F(InteractionTriggerTest, ATriggerWithoutColliderOrFaceTargetOffersNothingAndWarnsOnce)
{
    struct Case
    {
        const char* name;
        bool collider;
        bool faceTarget;
        const char* warning;
    };
    // Each case takes away one part and keeps the other, so the warning text can be tied to the
    // missing part.
    const Case cases[] = {
        {"no collider", false, true, Posing::KitTexts::kTriggerNoCollider},
        {"no face target", true, false, Posing::KitTexts::kTriggerNoTarget},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs its own first warning, so the shown state is cleared before the trigger
        // is made.
        Posing::testing::ResetWarningShown();
        Ref<InteractionTriggerComponent> trigger = MakeTrigger(Vector3(0.0f, 0.0f, 0.0f), c.collider);
        if (!c.faceTarget)
            trigger->faceTarget = nullptr;
        // The character is 1 m from the centre of a 5 m disc that allows 180 degrees, so the range
        // itself gives no reason for -1.
        trigger->ranges = Ranges({Range(Vector3(0.0f, 0.0f, 0.0f), false, 5.0f, 180.0f)});
        Ref<VeltoEngine::Transform> character = MakePoint("Character", Vector3f(0.0f, 0.0f, 1.0f));
        // Capturing begins after the setup, so the count covers the two calls below. The second
        // call is there to show that the warning isn't repeated.
        LogCapture log;
        EXPECT_EQ(trigger->GetBestRangeIndex(character.Get()), -1);
        EXPECT_EQ(trigger->GetBestRangeIndex(character.Get()), -1);
        // This one is an ASSERT because the next lines index the first record; a wrong count ends
        // the whole test, including the cases still to come.
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
    }
}
} // namespace interaction_trigger_tests
} // namespace posingtest
