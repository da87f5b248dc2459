#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class ShaderPropertySheet;
class SharedMaterialData;
namespace Prismal
{
class Pass;
}

// The camera's motion vector texture: a full-screen pass writes the motion
// the camera's own movement gives the static world, then every opaque object
// that moved (or whose shader works out its own motion) is drawn again with
// its motion-vector pass, in chunks on jobs through the device's
// asynchronous commands. The texture becomes "_CameraMotionVectorsTexture"
// and the frame's view-projections the camera's previous ones.
//
// Threads: built, sorted and released on the main thread; the chunks run on
// graphics jobs or the render thread, reading only their entries and the
// pass's copied lists.

// The node's motion-vector mode (renderer flags bits 10-11).
enum MotionVectorMode : uint32_t
{
    kMotionVectorsCamera = 0,
    kMotionVectorsObject = 1,
    kMotionVectorsForceNoMotion = 2,
};

// One object the pass draws.
struct MotionVectorEntry
{
    const SharedMaterialData* materialData;
    Shader* shader;
    Prismal::Pass* pass;
    int32_t passIndex;
    // Into the pass's copy of the opaque list.
    uint32_t objectIndex;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousModel;
    Matrix4x4f nonJitteredViewProjection;
    Matrix4x4f stereoPreviousViewProjection[2];
    Matrix4x4f stereoNonJitteredViewProjection[2];
};

// The frame's matrices every entry carries.
struct MotionVectorMatrices
{
    bool singlePassStereo = false;
    Matrix4x4f previousViewProjection = Matrix4x4f::identity;
    Matrix4x4f nonJitteredViewProjection = Matrix4x4f::identity;
    Matrix4x4f stereoPreviousViewProjection[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f stereoNonJitteredViewProjection[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
};

// The built-in motion-vector shader setting is on, its shader resolves and
// runs here, and the device renders into two-channel half floats.
bool IsMotionVectorsSupported();
// The device projection of the camera's non-jittered projection (eye 2) or
// of an eye's (0, 1), times the camera's or the eye's view.
Matrix4x4f CalculateNonJitteredViewProjection(const RenderLoopCameraData& camera, int eye);

// The entries of the opaque objects the pass draws (public for tests): mode
// 0 never; otherwise objects with last-frame positions, moved this frame
// (the node stamped on `frame` and its matrix changed by more than 1e-5 in
// some element), with a motion-vector pass of their own, or forced to no
// motion. Objects without a pass of their own use the motion material's.
void BuildMotionVectorEntries(const RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, int32_t frame,
                              const MotionVectorMatrices& matrices, const SharedMaterialData& motionMaterial, Shader* motionShader,
                              Prismal::Pass* motionPass, int32_t motionPassIndex, dynamic_array<MotionVectorEntry>& out);
void SortMotionVectorEntries(dynamic_array<MotionVectorEntry>& entries, const dynamic_array<RenderObjectData>& objects);

// The pass of a camera whose depth texture mode asks for depth and motion
// vectors; nothing when any piece is missing.
void RenderCameraMotionVectors(RenderLoopContext& context);

// What one draw of the last pass saw (tests): the object and the chunk's
// sheet with its motion values.
using MotionVectorDrawObserver = void (*)(const RenderObjectData& object, const ShaderPropertySheet& sheet);

struct MotionVectorDrawServices
{
    MotionVectorDrawObserver observe = nullptr;
};
VELTO_SEAM(MotionVectorDrawServices, GetMotionVectorDrawServices, "(tests)")

// The material made for the built-in setting's shader (null before the
// first pass or after the setting's shader went).
Material* GetMotionVectorMaterial();
// Drops that material (engine clean-up and tests).
void CleanupMotionVectorMaterial();

// Fills the render loops' motion-vector entry (start-up).
void InstallMotionVectorPassServices();
