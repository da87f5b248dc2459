#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/Animation/CompressedCurves/CompressedQuaternionCurve.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationState;
class MonoScript;
class Object;
struct AnimatorClipInfoRecord;
struct AnimatorStateInfoRecord;

// The curve records of an animation clip (the rotation curve record is
// QuaternionCurve, with its packed form, in CompressedCurves), its binding
// records (GenericBinding, shared with the classes' animation bindings) and
// its events. Each names the animated property by a transform
// path and, for floats and object references, an attribute, the engine class
// ("classID": the persistent type id, -1 for none; an unregistered id reads as
// the registry's placeholder type) and the owning script.

struct Vector3Curve
{
    AnimationCurveVector3 curve{kMemAnimation};
    core::string path;

    static const char* GetTypeString() { return "Vector3Curve"; }
    static constexpr size_t kSerializedMinimumSize = 20;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(curve);
        TRANSFER(path);
    }
};

struct FloatCurve
{
    AnimationCurve curve{kMemAnimation};
    core::string attribute;
    core::string path;
    const Type* classID = nullptr;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "FloatCurve"; }
    static constexpr size_t kSerializedMinimumSize = 40;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(curve);
        TRANSFER(attribute);
        TRANSFER(path);
        TRANSFER(classID);
        TRANSFER(script);
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    static constexpr size_t kSerializedMinimumSize = 16;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(time);
        TRANSFER(value);
    }
};

struct PPtrCurve
{
    dynamic_array<PPtrKeyframe> curve{kMemAnimation};
    core::string attribute;
    core::string path;
    const Type* classID = nullptr;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    static constexpr size_t kSerializedMinimumSize = 28;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(curve);
        transfer.Align();
        TRANSFER(attribute);
        TRANSFER(path);
        TRANSFER(classID);
        TRANSFER(script);
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(genericBindings);
        transfer.Align();
        TRANSFER(pptrCurveMapping);
        transfer.Align();
    }
};

// One event of a clip: the function called at the time, with its parameters.
// The last three fields are set only while the event's method runs
// (FireAnimationEvent) and are never stored.
struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfoRecord* animatorStateInfo = nullptr;
    const AnimatorClipInfoRecord* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    static constexpr size_t kSerializedMinimumSize = 36;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(time);
        TRANSFER(functionName);
        TRANSFER(data);
        TRANSFER(objectReferenceParameter);
        TRANSFER(floatParameter);
        TRANSFER(intParameter);
        TRANSFER(messageOptions);
    }
};
