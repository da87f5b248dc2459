#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"

class Component;
class Transform;
struct AnimationEvent;

// Legacy wrap modes, the values of the managed WrapMode.
enum LegacyWrapMode : int32_t
{
    kLegacyWrapDefault = 0,
    kLegacyWrapOnce = 1,
    kLegacyWrapLoop = 2,
    kLegacyWrapPingPong = 4,
    kLegacyWrapClampForever = 8,
};

// The clip time sampled at play time t: inside the range t itself; Once and
// ClampForever clamp; Loop repeats the range (its end wraps to its start);
// PingPong runs it forward and back; any other mode leaves t. A range of no
// length samples its start under every mode.
float WrapClipTime(std::pair<float, float> range, int32_t mode, float time);

// Where a state's events go: the Animation component calls the event's
// method on its game object's scripts (FireAnimationEvent).
class AnimationStateEventSink
{
public:
    virtual void FireEvent(AnimationEvent& event, AnimationState& state) = 0;

protected:
    ~AnimationStateEventSink() = default;
};

// Fires through FireAnimationEvent from a component.
class ComponentAnimationEventSink final : public AnimationStateEventSink
{
public:
    explicit ComponentAnimationEventSink(Component& component) : m_Component(component) {}
    void FireEvent(AnimationEvent& event, AnimationState& state) override;

private:
    Component& m_Component;
};

// The playing instance of one clip inside a legacy Animation component: its
// play time, speed, weight, layer and wrap mode. Once per component update
// the time advances, wraps or clamps by the wrap mode and fires the clip's
// events it passes; the weight fades toward a target; a Default or Once
// state stops itself at its stop time. Owned by its component.
//
// Threads: main thread only.
class AnimationState
{
public:
    enum Flags : uint32_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kAutoCleanup = 0x8,
        kOwnsCurves = 0x10,
        kEndFadeBegun = 0x20,
        kDelete = 0x40,
        kHasEvents = 0x80,
        kSeekMask = 0x600,
        kSeekNeeded = 0x200,
        kSeekNoneFound = 0x400,
        kPausedAtEvent = 0x600,
    };
    enum DirtyBits : int32_t
    {
        kDirtyRebind = 1,
        kDirtySort = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime);

    void SetWrapMode(int32_t mode);
    void SetTime(float time);
    // Scaled by the end of the clip's range (not its length).
    void SetNormalizedTime(float time);
    void SetSpeed(float speed);
    void SetLayer(int32_t layer);
    void SetEnabled(bool enabled);
    void SetWeight(float weight) { m_Weight = weight; }
    // The sampled time alone (the final sample of a stopped state).
    void SetWrappedTimeForSample(float time) { m_WrappedTime = time; }
    void Stop();

    void BeginFade(float targetWeight, float length, bool stopWhenFaded);
    // Whether the state stopped.
    bool StepFade(float seconds, bool snap);
    // Runs for enabled states; whether the state stopped by itself.
    bool UpdateTime(double now, AnimationStateEventSink& events);

    void AddMixingTransform(Transform& transform, bool recursive);
    bool ShouldAnimateTransform(const Transform& target) const;

    // Clears the clip, mixing transforms and curve table, leaves the clip's
    // list and lets go of the managed shell (whose native pointer is cleared).
    void Destroy();

    // The hook clips call: (clip, states) when it changed, (null, states)
    // when it is going away.
    static void OnClipChanged(AnimationClip* clip, AnimationClip::AnimationStateList& states);

    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    float GetWeight() const { return m_Weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    int32_t GetLayer() const { return m_Layer; }
    float GetSpeed() const { return m_Speed; }
    float GetStopTime() const { return m_StopTime; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetStopSampleTime() const { return m_StopSampleTime; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    std::pair<float, float> GetRange() const { return {m_RangeStart, m_RangeEnd}; }
    int32_t GetEventIndex() const { return m_EventIndex; }
    void SetEventIndex(int32_t index) { m_EventIndex = index; }
    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) == flag; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    bool IsEnabled() const { return HasFlag(kEnabled); }
    bool IsFading() const { return HasFlag(kFading); }
    int32_t GetDirtyBits() const { return m_DirtyBits; }
    void SetDirtyBits(int32_t bits) { m_DirtyBits = bits; }
    // Entry i: the clip curve (of the kind bound property i takes) that
    // animates bound property i, or null.
    const void** GetCurveTable() const { return m_Curves; }
    // Owned (freed by the state) or borrowed from the state a clone was made of.
    void SetCurveTable(const void** curves, bool owned);
    const std::map<InstanceID, int32_t>& GetMixingTransforms() const { return m_MixingTransforms; }
    ScriptingObjectHandle& GetManagedShell() { return m_ManagedShell; }
    // The managed VeltoEngine.AnimationState of this state, made on first
    // use (and again after its handle lost it): a strong handle on a shell
    // that holds this state's address. Null when the class is missing.
    ScriptingObjectRef GetScriptingObject();

private:
    uint32_t SeekState() const { return m_Flags & kSeekMask; }
    void SetSeekState(uint32_t seek) { m_Flags = (m_Flags & ~uint32_t(kSeekMask)) | seek; }
    void RecomputeStopTime();
    void RefreshFromClip();
    // Fires the events from the current index up to x in the direction;
    // whether a handler changed the time (which ends this update's events).
    bool FireEventsUpTo(float x, bool forward, AnimationStateEventSink& events);

    ScriptingObjectHandle m_ManagedShell;
    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint32_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyBits = 0;
    int32_t m_WrapMode = kLegacyWrapDefault;
    float m_FadeSpeed = 0.0f;
    float m_StopSampleTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_RangeStart = 0.0f;
    float m_RangeEnd = 0.0f;
    AnimationClip* m_Clip = nullptr;
    ListNode<AnimationState> m_ClipNode;
    core::string m_Name;
    core::string m_ParentName;
    std::map<InstanceID, int32_t> m_MixingTransforms;
};

// The module's start-up gives clips the states' change hook; shut-down takes
// it back.
void InstallLegacyAnimationClipHook();
void RemoveLegacyAnimationClipHook();
