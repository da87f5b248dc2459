#pragma once

#include <cstddef>

// The app's procedural biped figure: a jointed mannequin whose bones carry
// the biped names the posing kit detects. One table, plain data and free of
// engine headers, so that the data maker and the app build the same figure.
// Metres; the figure faces +z with its right side toward +x, the root at
// the height of the feet. Elbows and knees are bent a little in the rest
// pose (their child sits off the line of the limb), so every limb has a bend
// direction.
//
// The trunk, the head and the legs keep the figure's axes. The bones of the
// arms are turned so that their z axis runs along the arm and their y axis
// up: a turn about an arm bone's own y or x axis then swings the arm (forward
// and back, up and down), and only a turn about its z axis twists it.
// Their positions and sizes are in the parent's and their own turned
// space. (A leg's z axis cannot run down the leg so: a bone whose z axis
// points straight down from its parent's has no single Euler angles, and a
// turn of the figure's parts keeps its Euler z at 0.) The head stands on the
// neck high enough that the neck shows between it and the chest, and the
// chest is narrow and shallow enough that the shoulders' outer ends show
// beside it from the three-quarter view: every part can be touched.
namespace BipedFigure
{
enum class JointLimit
{
    None,
    // About the axis, from limitFirst to limitSecond degrees.
    Hinge,
    // Swing of the axis up to limitFirst degrees, twist about it up to
    // limitSecond.
    Angle,
};

struct Bone
{
    const char* name;
    // Index of the parent bone in kBones; kNoParent for the root.
    int parent;
    // Rest local position and rotation (Euler degrees about x, y, z).
    float position[3];
    float rotation[3];
    // The segment's box for the mesh and colliders: width, length, depth.
    float size[3];
    JointLimit limit;
    // The limit's main axis in the bone's local space.
    float axis[3];
    float limitFirst;
    float limitSecond;
};

constexpr int kNoParent = -1;

// Parents come before their children.
constexpr Bone kBones[] = {
    // name            parent  position                  rotation      size                   limit              axis          range
    {"Root", kNoParent, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"Pelvis", 0, {0.0f, 0.95f, 0.0f}, {0, 0, 0}, {0.26f, 0.16f, 0.18f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"LeftUpperLeg", 1, {-0.09f, -0.05f, 0.0f}, {0, 0, 0}, {0.14f, 0.42f, 0.14f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"LeftLowerLeg", 2, {0.0f, -0.42f, 0.02f}, {0, 0, 0}, {0.11f, 0.40f, 0.11f}, JointLimit::Hinge, {1, 0, 0}, -150.0f, 0.0f},
    {"LeftFoot", 3, {0.0f, -0.40f, -0.02f}, {0, 0, 0}, {0.10f, 0.08f, 0.24f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"RightUpperLeg", 1, {0.09f, -0.05f, 0.0f}, {0, 0, 0}, {0.14f, 0.42f, 0.14f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"RightLowerLeg", 5, {0.0f, -0.42f, 0.02f}, {0, 0, 0}, {0.11f, 0.40f, 0.11f}, JointLimit::Hinge, {1, 0, 0}, -150.0f, 0.0f},
    {"RightFoot", 6, {0.0f, -0.40f, -0.02f}, {0, 0, 0}, {0.10f, 0.08f, 0.24f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"Spine", 1, {0.0f, 0.12f, 0.0f}, {0, 0, 0}, {0.20f, 0.25f, 0.16f}, JointLimit::Angle, {0, 1, 0}, 30.0f, 30.0f},
    {"Chest", 8, {0.0f, 0.25f, 0.0f}, {0, 0, 0}, {0.22f, 0.22f, 0.20f}, JointLimit::Angle, {0, 1, 0}, 25.0f, 25.0f},
    {"LeftShoulder", 9, {-0.07f, 0.15f, 0.0f}, {0, -90, 0}, {0.08f, 0.06f, 0.14f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"LeftUpperArm", 10, {0.0f, 0.0f, 0.13f}, {0, 0, 0}, {0.09f, 0.09f, 0.28f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"LeftForearm", 11, {-0.02f, 0.0f, 0.28f}, {0, 0, 0}, {0.07f, 0.07f, 0.26f}, JointLimit::Hinge, {0, 1, 0}, 0.0f, 145.0f},
    {"LeftHand", 12, {0.02f, 0.0f, 0.26f}, {0, 0, 0}, {0.09f, 0.03f, 0.18f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"RightShoulder", 9, {0.07f, 0.15f, 0.0f}, {0, 90, 0}, {0.08f, 0.06f, 0.14f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"RightUpperArm", 14, {0.0f, 0.0f, 0.13f}, {0, 0, 0}, {0.09f, 0.09f, 0.28f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"RightForearm", 15, {0.02f, 0.0f, 0.28f}, {0, 0, 0}, {0.07f, 0.07f, 0.26f}, JointLimit::Hinge, {0, 1, 0}, -145.0f, 0.0f},
    {"RightHand", 16, {-0.02f, 0.0f, 0.26f}, {0, 0, 0}, {0.09f, 0.03f, 0.18f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"Neck", 9, {0.0f, 0.18f, 0.0f}, {0, 0, 0}, {0.10f, 0.12f, 0.10f}, JointLimit::Angle, {0, 1, 0}, 35.0f, 45.0f},
    {"Head", 18, {0.0f, 0.13f, 0.0f}, {0, 0, 0}, {0.18f, 0.20f, 0.21f}, JointLimit::Angle, {0, 1, 0}, 40.0f, 60.0f},
    {"LeftEye", 19, {-0.03f, 0.10f, 0.08f}, {0, 0, 0}, {0.025f, 0.025f, 0.025f}, JointLimit::None, {0, 0, 0}, 0, 0},
    {"RightEye", 19, {0.03f, 0.10f, 0.08f}, {0, 0, 0}, {0.025f, 0.025f, 0.025f}, JointLimit::None, {0, 0, 0}, 0, 0},
};
constexpr size_t kBoneCount = sizeof(kBones) / sizeof(kBones[0]);

// The bones the eyes option leaves out.
constexpr const char* kEyeBoneNames[] = {"LeftEye", "RightEye"};
} // namespace BipedFigure
