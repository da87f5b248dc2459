#pragma once

#include <cstdint>

#include "Runtime/Animation/Clip/AnimationClipRecords.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Type;

// The compilation of a clip's editable curves into its run-time clip. Each
// curve is sorted into one of three groups: streamed (cubic segments read
// forward in time), dense (values sampled at the clip's sample rate) or
// constant (one value). Within a group the values follow the kinds in this
// order: position, rotation, Euler, scale, float, object reference; within a
// kind, the order the curves were added. The groups follow each other in the
// clip's value order (streamed, dense, constant), and the bindings in the
// same order say what each value drives.
//
// The caller sets the time range and sample rate, adds all position, rotation,
// Euler, scale, float and object-reference curves in that order, runs
// ComputeClipLayout and, when it answers true, AssembleClip. The builder only
// points at the curves: they must outlive it. Main thread only.
namespace gestalo
{
enum ClipGroupIndex : int
{
    kClipGroupStreamed = 0,
    kClipGroupDense = 1,
    kClipGroupConstant = 2,
    kClipGroupCount = 3,
};

// The binding code of a humanoid curve on the animator (the attribute is then
// its index 0 to 199 in the humanoid curve table).
constexpr uint8_t kBindAnimatorHumanoidCurve = 8;
// The transform channels of transform bindings.
enum TransformBindingChannel : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};
// Persistent type ids the builder and the binding cache compare with.
constexpr int32_t kTransformPersistentTypeID = 4;
constexpr int32_t kAnimatorPersistentTypeID = 95;

struct ClipGroup
{
    dynamic_array<const AnimationCurveVector3*> positionCurves{kMemTempAlloc};
    dynamic_array<const AnimationCurveQuaternion*> rotationCurves{kMemTempAlloc};
    dynamic_array<const AnimationCurveVector3*> eulerCurves{kMemTempAlloc};
    dynamic_array<const AnimationCurveVector3*> scaleCurves{kMemTempAlloc};
    dynamic_array<const AnimationCurve*> floatCurves{kMemTempAlloc};
    // Group 0 only.
    dynamic_array<const dynamic_array<PPtrKeyframe>*> objectReferenceCurves{kMemTempAlloc};
    int32_t valueCount = 0;
    int32_t keyCount = 0;
    dynamic_array<GenericBinding> bindings{kMemTempAlloc};
};

struct ClipBuilder
{
    // Where each humanoid curve landed in the clip's values; -1 for none.
    int32_t muscleIndex[kClipIndexArraySize];
    ClipGroup groups[kClipGroupCount];
    int32_t bindingCount = 0;
    int32_t valueCount = 0;
    // Set when the clip must be built without curve values (events).
    bool hasExtraContent = false;
    float startTime;
    float stopTime;
    float sampleRate = 30.0f;

    ClipBuilder();
};

// The binding of a transform channel at the path: CRC-32 of the path, the
// channel as attribute, the transform's type id, everything else 0.
GenericBinding CreateTransformBinding(const core::string& path, TransformBindingChannel channel);

// The number of consecutive clip values a binding drives: 3 for transform
// positions, scales and Euler rotations, 4 for transform rotations, else 1.
uint32_t GetBindingValueCount(const GenericBinding& binding);

// Transform curves: classified and, when kept, appended with their binding.
void AddPositionCurve(const AnimationCurveVector3& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed);
void AddRotationCurve(const AnimationCurveQuaternion& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed);
void AddEulerCurve(const AnimationCurveVector3& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed);
void AddScaleCurve(const AnimationCurveVector3& curve, const core::string& path, ClipBuilder& builder, bool forceStreamed);
// A float curve with its binding; one bound to a transform is dropped with a
// warning (transforms animate only through their own curve kinds).
void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ClipBuilder& builder, bool forceStreamed);
// An object-reference key list with at least one key, not bound to a
// transform: always streamed.
void AddObjectReferenceCurve(const dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding, ClipBuilder& builder);

// Counts values and keys per group, fills muscleIndex and the totals; true
// when a clip must be built (extra content or at least one value).
bool ComputeClipLayout(ClipBuilder& builder);

// Builds the clip and its muscle clip constant in the allocator after
// ComputeClipLayout: appends the bindings (streamed, dense, constant) to
// outBindings and each object-reference key's object to outObjects (the
// keys' compiled values are the indices there). Streamed keys of equal time
// keep the order they were made in: curves in value order, components in
// order.
ClipMuscleConstant* AssembleClip(ClipBuilder& builder, dynamic_array<GenericBinding>& outBindings, dynamic_array<PPtr<Object>>& outObjects,
                                 memory::RuntimeBaseAllocator& allocator);

// The generic binding cache: the binding of a curve of (path, type, script,
// attribute). Path and attribute become their CRC-32; an animator float
// attribute that names a humanoid curve becomes its index with the humanoid
// binding code; a script field of an enumeration type is marked discrete;
// any other curve with a type is offered to the custom bindings of the
// animation binding cache (none while there is no cache).
GenericBinding CreateGenericBinding(const core::string& path, const Type* type, PPtr<Object> script, const core::string& attribute,
                                    bool isObjectReference);
} // namespace gestalo
