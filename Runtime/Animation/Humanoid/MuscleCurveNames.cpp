/*
 * Composes the 200 curve names from fixed strings and the bone, muscle and finger name tables,
 * then hashes each name with CRC-32. The names and the hash table are file-wide state, both filled
 * by one build pass. Lookups by hash read only the hash table, so they need the build first but
 * still work once the names are freed.
 */
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"

#include <algorithm>

#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/Utilities/Crc32.h"

namespace gestalo
{
namespace
{
dynamic_array<core::string>& Names()
{
    static dynamic_array<core::string> names(kMemDynamicArray);
    return names;
}

MuscleCurveHashEntry s_HashTable[kMuscleCurveCount];

constexpr const char* kMotionAndRootNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
                                                 "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
constexpr int32_t kGoalBones[4] = {5, 6, 18, 19};
constexpr const char* kAxes[4] = {".x", ".y", ".z", ".w"};

core::string Joined(const char* first, const char* second, const char* third = "")
{
    core::string name(first, kMemTempAlloc);
    name.append(second);
    name.append(third);
    return name;
}
} // namespace

const dynamic_array<core::string>& GetMuscleCurveNames()
{
    return Names();
}

void InitializeMuscleCurveTable()
{
    dynamic_array<core::string>& names = Names();
    names.clear_dealloc();
    names.resize_initialized(kMuscleCurveCount);
    for (uint32_t i = 0; i < 14; ++i)
        names[i] = kMotionAndRootNames[i];
    // Seven slots per goal, position before rotation: for goal 2, the ".y" of Q lands at 14 + 14 +
    // 3 + 1 = 32.
    for (uint32_t goal = 0; goal < 4; ++goal)
    {
        const char* bone = human::GetHumanBoneName(kGoalBones[goal]);
        for (uint32_t axis = 0; axis < 3; ++axis)
            names[14 + 7 * goal + axis] = Joined(bone, "T", kAxes[axis]);
        for (uint32_t axis = 0; axis < 4; ++axis)
            names[14 + 7 * goal + 3 + axis] = Joined(bone, "Q", kAxes[axis]);
    }
    for (int32_t muscle = 0; muscle < 55; ++muscle)
        names[42 + static_cast<uint32_t>(muscle)] = human::GetMuscleName(muscle);
    for (uint32_t side = 0; side < 2; ++side)
        for (int32_t finger = 0; finger < 5; ++finger)
            for (int32_t muscle = 0; muscle < 4; ++muscle)
            {
                core::string name = Joined(side == 0 ? "LeftHand." : "RightHand.", human::GetFingerName(finger), ".");
                name.append(human::GetFingerMuscleName(muscle));
                // Finger 2, muscle 1 is 97 + 8 + 1 = 106 on the left hand and 126 on the right.
                names[97 + 20 * side + 4 * static_cast<uint32_t>(finger) + static_cast<uint32_t>(muscle)] = name;
            }
    // Indices 137 to 199 hold 21 groups of three, so a larger kTDoFCount would write past the
    // names.
    for (int32_t dof = 0; dof < human::kTDoFCount; ++dof)
        for (uint32_t axis = 0; axis < 3; ++axis)
            names[137 + 3 * static_cast<uint32_t>(dof) + axis] =
                Joined(human::GetHumanBoneName(human::GetTDoFBone(dof)), "TDOF", kAxes[axis]);

    // Hashing waits until the names are complete. Each entry carries its curve index, because the
    // sort below moves entries away from their curve's position.
    for (uint32_t i = 0; i < kMuscleCurveCount; ++i)
        s_HashTable[i] = {i, ComputeCrc32(names[i].c_str(), names[i].size())};
    std::sort(s_HashTable, s_HashTable + kMuscleCurveCount,
              [](const MuscleCurveHashEntry& a, const MuscleCurveHashEntry& b) { return a.nameHash < b.nameHash; });
}

void ReleaseMuscleCurveTable()
{
    Names().clear_dealloc();
}

// Before the table is built its entries are all zero, so hash 0 answers 0 and other hashes answer
// -1.
int32_t GetMuscleCurveIndexFromHash(uint32_t hash)
{
    for (const MuscleCurveHashEntry& entry : s_HashTable)
        if (entry.nameHash == hash)
            return static_cast<int32_t>(entry.curveIndex);
    return -1;
}
} // namespace gestalo
