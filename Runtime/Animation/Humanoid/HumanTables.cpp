/*
 * Holds constant tables indexed by body bone, muscle, finger and translation DoF number, and
 * answers lookups into them. The bone numbering ties the tables together: names, parents, masses,
 * children and DoF bones all use it, so a renumbering has to touch each of them at once. The Human
 * constructor takes its masses from here as fractions of the whole, while the lookup and the
 * sub-tree sum work with the raw values.
 */
#include "Runtime/Animation/Humanoid/HumanTables.h"

#include <bit>

#include "Runtime/Animation/Data/Human.h"

namespace gestalo
{
namespace
{
constexpr const char* kBoneNames[kHumanBoneCount] = {"Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg",
                                                     "LeftFoot",      "RightFoot",    "Spine",         "Chest",         "UpperChest",
                                                     "Neck",          "Head",         "LeftShoulder",  "RightShoulder", "LeftUpperArm",
                                                     "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",      "RightHand",
                                                     "LeftToes",      "RightToes",    "LeftEye",       "RightEye",      "Jaw"};

// The order is by body region, not by bone number: trunk, neck and head, eyes, jaw, then the left
// leg from 21, the right leg from 29, the left arm from 37 and the right arm from 46. A right leg
// muscle is thus its left one plus 8, a right arm muscle its left one plus 9.
constexpr const char* kMuscleNames[55] = {"Spine Front-Back",
                                          "Spine Left-Right",
                                          "Spine Twist Left-Right",
                                          "Chest Front-Back",
                                          "Chest Left-Right",
                                          "Chest Twist Left-Right",
                                          "UpperChest Front-Back",
                                          "UpperChest Left-Right",
                                          "UpperChest Twist Left-Right",
                                          "Neck Nod Down-Up",
                                          "Neck Tilt Left-Right",
                                          "Neck Turn Left-Right",
                                          "Head Nod Down-Up",
                                          "Head Tilt Left-Right",
                                          "Head Turn Left-Right",
                                          "Left Eye Down-Up",
                                          "Left Eye In-Out",
                                          "Right Eye Down-Up",
                                          "Right Eye In-Out",
                                          "Jaw Close",
                                          "Jaw Left-Right",
                                          "Left Upper Leg Front-Back",
                                          "Left Upper Leg In-Out",
                                          "Left Upper Leg Twist In-Out",
                                          "Left Lower Leg Stretch",
                                          "Left Lower Leg Twist In-Out",
                                          "Left Foot Up-Down",
                                          "Left Foot Twist In-Out",
                                          "Left Toes Up-Down",
                                          "Right Upper Leg Front-Back",
                                          "Right Upper Leg In-Out",
                                          "Right Upper Leg Twist In-Out",
                                          "Right Lower Leg Stretch",
                                          "Right Lower Leg Twist In-Out",
                                          "Right Foot Up-Down",
                                          "Right Foot Twist In-Out",
                                          "Right Toes Up-Down",
                                          "Left Shoulder Down-Up",
                                          "Left Shoulder Front-Back",
                                          "Left Arm Down-Up",
                                          "Left Arm Front-Back",
                                          "Left Arm Twist In-Out",
                                          "Left Forearm Stretch",
                                          "Left Forearm Twist In-Out",
                                          "Left Hand Down-Up",
                                          "Left Hand In-Out",
                                          "Right Shoulder Down-Up",
                                          "Right Shoulder Front-Back",
                                          "Right Arm Down-Up",
                                          "Right Arm Front-Back",
                                          "Right Arm Twist In-Out",
                                          "Right Forearm Stretch",
                                          "Right Forearm Twist In-Out",
                                          "Right Hand Down-Up",
                                          "Right Hand In-Out"};

constexpr const char* kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
// Spread stands second, so the number of a stretch muscle is not simply its joint number less one:
// "2 Stretched" is 2.
constexpr const char* kFingerMuscleNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Each parent has a lower number than its children, so a loop over rising bone numbers meets a
// parent before the bones below it. Must agree with kBoneChildren, which holds the same tree from
// the other side.
constexpr int32_t kBoneParents[kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};

// The eyes and the jaw weigh 0, so they add nothing to a mass sum.
constexpr float kBoneMasses[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 12.0f, 12.0f, 1.0f, 4.0f, 0.5f,
                                                0.5f,  2.0f,  2.0f,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f,  0.0f,  0.0f, 0.0f};
// Kept by hand as the sum of kBoneMasses; a changed mass needs this changed too, or the fractions
// in Human no longer add up to 1.
constexpr float kBoneMassSum = 82.5f;

// Bones 0 to 17: the child count, then the children in order.
constexpr int32_t kBoneChildren[18][4] = {{3, 1, 2, 7},  {1, 3, 0, 0},  {1, 4, 0, 0},  {1, 5, 0, 0},    {1, 6, 0, 0},  {1, 20, 0, 0},
                                          {1, 21, 0, 0}, {1, 8, 0, 0},  {1, 9, 0, 0},  {3, 10, 12, 13}, {1, 11, 0, 0}, {3, 22, 23, 24},
                                          {1, 14, 0, 0}, {1, 15, 0, 0}, {1, 16, 0, 0}, {1, 17, 0, 0},   {1, 18, 0, 0}, {1, 19, 0, 0}};

// Spine to head first, then the left leg, right leg, left arm and right arm, each from the body
// outwards. The hips, the eyes and the jaw have no entry.
constexpr int32_t kTDoFBones[human::kTDoFCount] = {7, 8, 9, 10, 11, 1, 3, 5, 20, 2, 4, 6, 21, 12, 14, 16, 18, 13, 15, 17, 19};

// 0.707107 as the float with bits 0x3F3504F7.
const float kHalfSqrt = std::bit_cast<float>(0x3F3504F7u);
} // namespace

// Starts with no bone mapped and with the default mass of each bone.
Human::Human()
{
    for (uint32_t i = 0; i < kHumanBoneCount; ++i)
    {
        // -1 marks a bone without a skeleton node; 0 would not do, being a valid node index.
        m_HumanBoneIndex[i] = -1;
        // A fraction of the body's mass: the hips get 12 / 82.5, about 0.145.
        m_HumanBoneMass[i] = kBoneMasses[i] / kBoneMassSum;
    }
    m_RootX.s.w = 1.0f;
}

// Assigns a newly constructed Human, so earlier bone mappings are dropped along with the rest.
void InitHuman(Human& human)
{
    human = Human();
}

namespace human
{
const char* GetHumanBoneName(int32_t bone)
{
    return kBoneNames[bone];
}

const char* GetMuscleName(int32_t muscle)
{
    return kMuscleNames[muscle];
}

const char* GetFingerName(int32_t finger)
{
    return kFingerNames[finger];
}

const char* GetFingerMuscleName(int32_t muscle)
{
    return kFingerMuscleNames[muscle];
}

int32_t GetHumanBoneParent(int32_t bone)
{
    return kBoneParents[bone];
}

float GetHumanBoneMass(int32_t bone)
{
    return kBoneMasses[bone];
}

int32_t GetTDoFBone(int32_t dof)
{
    // The unsigned compare covers both ends of the range: -1 becomes a huge number and fails it
    // just as 21 does.
    return static_cast<uint32_t>(dof) < static_cast<uint32_t>(kTDoFCount) ? kTDoFBones[dof] : -1;
}

// Unit quaternions. Both feet share a 120 degree turn about (1, -1, 1); the left hand has a half
// turn about the diagonal between x and z, the right hand a quarter turn about y. Any number
// outside 0..2 gets the right hand's.
float4 GetGoalAxesRotation(int32_t goal)
{
    switch (goal)
    {
    case 0:
    case 1:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case 2:
        return float4(kHalfSqrt, 0.0f, kHalfSqrt, 0.0f);
    default:
        return float4(0.0f, kHalfSqrt, 0.0f, kHalfSqrt);
    }
}

// Walks down the tree depth first and writes an entry for each bone it visits; entries outside the
// sub-tree keep their old values. For bone 1 the result is 10 + 4 + 0.8 + 0.2 = 15, and for the
// hips 82.5. values needs room for the highest bone number reached, which is 24 from the hips.
float SumHumanBoneSubtreeMass(int32_t bone, float* values)
{
    values[bone] = kBoneMasses[bone];
    // Bones 18 to 24 are leaves and have no row in kBoneChildren, so this test also keeps the
    // index inside the table.
    if (bone <= 17)
        for (int32_t c = 1; c <= kBoneChildren[bone][0]; ++c)
            values[bone] += SumHumanBoneSubtreeMass(kBoneChildren[bone][c], values);
    return values[bone];
}
} // namespace human
} // namespace gestalo
