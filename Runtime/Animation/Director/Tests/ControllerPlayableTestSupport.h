#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

// Controllers and clips for the controller playable's tests.
namespace controllertest
{
using namespace gestalo;

inline uint32_t Hash(const char* name)
{
    return ComputeCrc32(name, std::strlen(name));
}

inline const uint32_t kSpeed = Hash("Speed"), kCount = Hash("Count"), kWaving = Hash("Waving"), kJump = Hash("Jump");
inline const uint32_t kIdle = Hash("Base.Idle"), kWave = Hash("Base.Wave");
constexpr float kNoTime = -std::numeric_limits<float>::infinity();

struct LayerSetup
{
    float defaultWeight = 1.0f;
    uint32_t motionSet = 0;
    int32_t blending = 0;
    bool affectsTiming = false;
};

// A controller over one state machine of two states, "Idle" (0) and "Wave"
// (1), with a float "Speed", an int "Count", a bool "Waving" and a trigger
// "Jump"; Idle goes to Wave while "Waving" holds or on "Jump", over a
// quarter second, and Wave back to Idle when "Waving" is clear, at exit time
// 0.5. Each layer of the list plays the state machine in its motion set.
// With clips, Idle blends clips 0 and 1 along "Speed" (thresholds 0 and 1)
// and Wave plays clip 1, in motion set 0.
inline void FillController(AnimatorController& controller, const std::vector<LayerSetup>& layers, bool withClips = false)
{
    memory::ChainedAllocator& allocator = controller.GetAllocator();
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(allocator);
    ValueArrayConstant* values = NewBlobRecord<ValueArrayConstant>(allocator);
    BlobArrayResize(values->m_ValueArray, values->m_Count, allocator, 4);
    values->m_ValueArray[0] = {kSpeed, kFloatValue, 0};
    values->m_ValueArray[1] = {kCount, kIntValue, 0};
    values->m_ValueArray[2] = {kWaving, kBoolValue, 0};
    values->m_ValueArray[3] = {kJump, kTriggerValue, 1};
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(values, allocator));
    constant->m_DefaultValues->m_FloatValues[0] = 0.5f;

    AddTestRecords(constant->m_LayerArray, constant->m_LayerCount, uint32_t(layers.size()), allocator);
    uint32_t motionSets = 1;
    for (uint32_t i = 0; i < layers.size(); ++i)
    {
        LayerConstant& layer = *constant->m_LayerArray[i];
        layer.m_DefaultWeight = layers[i].defaultWeight;
        layer.m_StateMachineSynchronizedLayerIndex = layers[i].motionSet;
        layer.m_LayerBlendingMode = layers[i].blending;
        layer.m_SyncedLayerAffectsTiming = layers[i].affectsTiming;
        motionSets = std::max(motionSets, layers[i].motionSet + 1);
    }
    StateMachineConstant& machine = *AddTestRecords(constant->m_StateMachineArray, constant->m_StateMachineCount, 1, allocator);
    machine.m_SynchronizedLayerCount = motionSets;
    AddTestRecords(machine.m_StateConstantArray, machine.m_StateCount, 2, allocator);
    const uint32_t ids[] = {kIdle, kWave};
    for (uint32_t s = 0; s < 2; ++s)
    {
        StateConstant& state = *machine.m_StateConstantArray[s];
        state.m_FullPathID = ids[s];
        state.m_NameID = Hash(s == 0 ? "Idle" : "Wave");
        state.m_Loop = s == 0;
        BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, motionSets);
        for (uint32_t m = 0; m < motionSets; ++m)
            state.m_BlendTreeConstantIndexArray[m] = -1;
    }
    StateConstant& idle = *machine.m_StateConstantArray[0];
    AddTestRecords(idle.m_TransitionConstantArray, idle.m_TransitionCount, 2, allocator);
    const uint32_t conditions[] = {kWaving, kJump};
    for (uint32_t t = 0; t < 2; ++t)
    {
        TransitionConstant& transition = *idle.m_TransitionConstantArray[t];
        transition.m_DestinationState = 1;
        transition.m_TransitionDuration = 0.25f;
        transition.m_HasFixedDuration = true;
        ConditionConstant& condition = *AddTestRecords(transition.m_ConditionConstantArray, transition.m_ConditionCount, 1, allocator);
        condition.m_ConditionMode = 1;
        condition.m_EventID = conditions[t];
    }
    StateConstant& wave = *machine.m_StateConstantArray[1];
    TransitionConstant& back = *AddTestRecords(wave.m_TransitionConstantArray, wave.m_TransitionCount, 1, allocator);
    back.m_DestinationState = 0;
    back.m_TransitionDuration = 0.1f;
    back.m_HasExitTime = true;
    back.m_ExitTime = 0.5f;
    ConditionConstant& clear = *AddTestRecords(back.m_ConditionConstantArray, back.m_ConditionCount, 1, allocator);
    clear.m_ConditionMode = 2;
    clear.m_EventID = kWaving;

    if (withClips)
    {
        idle.m_BlendTreeConstantIndexArray[0] = 0;
        BlendTreeConstant& blend = *AddTestRecords(idle.m_BlendTreeConstantArray, idle.m_BlendTreeCount, 1, allocator);
        BlendTreeNodeConstant& root = *AddTestRecords(blend.m_NodeArray, blend.m_NodeCount, 3, allocator);
        root.m_BlendEventID = kSpeed;
        BlobArrayResize4(root.m_ChildIndices, root.m_ChildCount, allocator, 2);
        root.m_ChildIndices[0] = 1;
        root.m_ChildIndices[1] = 2;
        root.m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(allocator));
        BlobArrayResize4(root.m_Blend1dData->m_ChildThresholdArray, root.m_Blend1dData->m_ChildCount, allocator, 2);
        root.m_Blend1dData->m_ChildThresholdArray[1] = 1.0f;
        blend.m_NodeArray[1]->m_ClipID = 0;
        blend.m_NodeArray[2]->m_ClipID = 1;
        wave.m_BlendTreeConstantIndexArray[0] = 0;
        BlendTreeConstant& single = *AddTestRecords(wave.m_BlendTreeConstantArray, wave.m_BlendTreeCount, 1, allocator);
        AddTestRecords(single.m_NodeArray, single.m_NodeCount, 1, allocator)->m_ClipID = 1;
    }
    controller.SetControllerConstant(constant, 0);
}

// A controller of bool and trigger parameters by name (false at first) over
// one state machine of one state without motions: an Animator binds it and
// takes and answers its parameters, for the users of the Animator's
// parameters (scripts, the UI's transitions) to be tested on.
struct NamedParameter
{
    const char* name;
    uint32_t type; // kBoolValue or kTriggerValue
};
inline void FillParameterController(AnimatorController& controller, const std::vector<NamedParameter>& parameters)
{
    memory::ChainedAllocator& allocator = controller.GetAllocator();
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(allocator);
    ValueArrayConstant* values = NewBlobRecord<ValueArrayConstant>(allocator);
    BlobArrayResize(values->m_ValueArray, values->m_Count, allocator, static_cast<uint32_t>(parameters.size()));
    // Bools and triggers share the bool slots.
    for (uint32_t i = 0; i < parameters.size(); ++i)
        values->m_ValueArray[i] = {Hash(parameters[i].name), parameters[i].type, i};
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(values, allocator));
    AddTestRecords(constant->m_LayerArray, constant->m_LayerCount, 1, allocator)->m_DefaultWeight = 1.0f;
    StateMachineConstant& machine = *AddTestRecords(constant->m_StateMachineArray, constant->m_StateMachineCount, 1, allocator);
    machine.m_SynchronizedLayerCount = 1;
    StateConstant& state = *AddTestRecords(machine.m_StateConstantArray, machine.m_StateCount, 1, allocator);
    state.m_FullPathID = Hash("Base.Idle");
    state.m_NameID = Hash("Idle");
    state.m_Loop = true;
    BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, allocator, 1);
    state.m_BlendTreeConstantIndexArray[0] = -1;
    controller.SetControllerConstant(constant, 0);
}

// A looping clip of one second moving four bones, with an event at 0.5;
// with a speed of 0 or more, also a constant curve of the animator's "Speed".
inline AnimationClip* MakeControllerClip(float scale, float speed = -1.0f)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (int b = 0; b < 4; ++b)
    {
        AnimationCurveVector3 curve;
        for (int k = 0; k <= 8; ++k)
        {
            KeyframeVector3 key;
            key.time = 0.125f * float(k);
            key.value = Vector3f(scale * std::sin(key.time + float(b)), scale * float(k), float(b));
            curve.AddKey(key);
        }
        core::string path = "Bone";
        path += char('0' + b);
        clip->AddPositionCurve(curve, path);
    }
    if (speed >= 0.0f)
    {
        AnimationCurve curve;
        Keyframe key;
        key.value = speed;
        curve.AddKey(key);
        key.time = 1.0f;
        curve.AddKey(key);
        clip->AddFloatCurve(curve, "", TypeOf<Animator>(), "Speed", 0);
    }
    AnimationClipSettings settings;
    settings.m_LoopTime = true;
    clip->SetAnimationClipSettings(settings);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    clip->GetEvents().push_back(event);
    clip->GenerateMuscleClip();
    return clip;
}

} // namespace controllertest
