#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Core/ScriptableObject.h"

// The managed playables: the handle values that name nodes and outputs of a
// playable graph (a native node pointer and a version, null as {0, 0}), the
// typed wrappers over them, the behaviour base whose methods the engine calls
// by name and the asset that makes playables for the engine. The engine
// passes a playable to a behaviour as its 16-byte handle and a frame as the
// FrameData record, laid out as its own; the values here keep that layout.
namespace VeltoEngine
{
class GameObject;
}

namespace VeltoEngine::Playables
{
struct PlayableHandle
{
    MANAGED_STRUCT(PlayableHandle)

    static PlayableHandle get_Null();
    // Both pointers equal and both versions equal.
    static bool CompareVersion(PlayableHandle lhs, PlayableHandle rhs) { return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version; }
    static bool op_Equality(PlayableHandle x, PlayableHandle y) { return CompareVersion(x, y); }
    static bool op_Inequality(PlayableHandle x, PlayableHandle y) { return !CompareVersion(x, y); }
    // A boxed handle of exactly this type with the same pointer and version.
    bool Equals(managed::Object* other) const;
    bool Equals(PlayableHandle other) const { return CompareVersion(*this, other); }
    // The engine's answer: the node is alive and of this version.
    bool IsValid() const;
    // The type of the managed class the playable reports; an invalid handle
    // raises System.ArgumentException, the null one
    // System.ArgumentNullException.
    managed::Ref<managed::Type> GetPlayableType() const;
    // Whether the playable's type is T's own (not a class derived from it);
    // raises as GetPlayableType does.
    template <class T> bool HasPlayableType() const { return GetPlayableType().Get() == managed::Type::Borrow(T::StaticClass()); }

    intptr_t m_Handle = 0;
    uint32_t m_Version = 0;
};

class PlayableHandleStatics final : public managed::Object
{
    MANAGED_CLASS(PlayableHandleStatics, managed::Object)

public:
    void Initialize() {}

    PlayableHandle m_Null{};
};

struct Playable
{
    MANAGED_STRUCT(Playable)

    static Playable get_Null();
    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(Playable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }

    PlayableHandle m_Handle{};
};

class PlayableStatics final : public managed::Object
{
    MANAGED_CLASS(PlayableStatics, managed::Object)

public:
    void Initialize();

    Playable m_NullPlayable{};
};

struct PlayableOutputHandle
{
    MANAGED_STRUCT(PlayableOutputHandle)

    static PlayableOutputHandle get_Null();
    static bool CompareVersion(PlayableOutputHandle lhs, PlayableOutputHandle rhs)
    {
        return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
    }
    static bool op_Equality(PlayableOutputHandle lhs, PlayableOutputHandle rhs);
    static bool op_Inequality(PlayableOutputHandle lhs, PlayableOutputHandle rhs) { return !op_Equality(lhs, rhs); }
    bool Equals(managed::Object* other) const;
    bool Equals(PlayableOutputHandle other) const { return CompareVersion(*this, other); }

    intptr_t m_Handle = 0;
    uint32_t m_Version = 0;
};

class PlayableOutputHandleStatics final : public managed::Object
{
    MANAGED_CLASS(PlayableOutputHandleStatics, managed::Object)

public:
    void Initialize() {}

    PlayableOutputHandle m_Null{};
};

struct PlayableOutput
{
    MANAGED_STRUCT(PlayableOutput)

    static PlayableOutput get_Null();
    PlayableOutputHandle GetHandle() const { return m_Handle; }
    bool Equals(PlayableOutput other) const { return PlayableOutputHandle::op_Equality(m_Handle, other.m_Handle); }

    PlayableOutputHandle m_Handle{};
};

class PlayableOutputStatics final : public managed::Object
{
    MANAGED_CLASS(PlayableOutputStatics, managed::Object)

public:
    void Initialize();

    PlayableOutput m_NullPlayableOutput{};
};

// The output a script's playables feed.
struct ScriptPlayableOutput
{
    MANAGED_STRUCT(ScriptPlayableOutput)

    PlayableOutputHandle GetHandle() const { return m_Handle; }

    PlayableOutputHandle m_Handle{};
};

// A graph's handle, as the engine hands it to an asset that makes playables.
struct PlayableGraph
{
    MANAGED_STRUCT(PlayableGraph)

    intptr_t m_Handle = 0;
    uint32_t m_Version = 0;
};

// The frame record a behaviour's frame callbacks receive, field for field the
// engine's.
struct FrameData
{
    MANAGED_STRUCT(FrameData)

    uint64_t m_FrameID = 0;
    double m_DeltaTime = 0.0;
    float m_Weight = 0.0f;
    float m_EffectiveWeight = 0.0f;
    double m_EffectiveParentDelay = 0.0;
    float m_EffectiveParentSpeed = 0.0f;
    float m_EffectiveSpeed = 0.0f;
    uint32_t m_Flags = 0;
    PlayableOutputHandle m_Output{};
};

// What an asset's outputs are described by; here only its statics.
struct PlayableBinding
{
    MANAGED_STRUCT(PlayableBinding)

    static managed::Ref<managed::Array<PlayableBinding>> get_None();
    static double get_DefaultDuration();
};

class PlayableBindingStatics final : public managed::Object
{
    MANAGED_CLASS(PlayableBindingStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<managed::Array<PlayableBinding>> None;
    double DefaultDuration = 0.0;
};

class IPlayableBehaviour : public managed::Interface
{
    MANAGED_INTERFACE(IPlayableBehaviour)

public:
    virtual void OnGraphStart(Playable playable) = 0;
    virtual void OnGraphStop(Playable playable) = 0;
    virtual void OnPlayableCreate(Playable playable) = 0;
    virtual void OnPlayableDestroy(Playable playable) = 0;
    virtual void OnBehaviourPlay(Playable playable, FrameData info) = 0;
    virtual void OnBehaviourPause(Playable playable, FrameData info) = 0;
    virtual void PrepareFrame(Playable playable, FrameData info) = 0;
    virtual void ProcessFrame(Playable playable, FrameData info, managed::Object* playerData) = 0;
};

// What receives a graph's notifications; the engine only looks it up.
class INotificationReceiver : public managed::Interface
{
    MANAGED_INTERFACE(INotificationReceiver)
};

// The script base of playable behaviours. The engine looks a behaviour
// class's methods up by name, from the class up to, not including, this one,
// and calls them with the playable, its frame record and the player data; the
// methods here do nothing and are never called themselves.
class PlayableBehaviour : public managed::Object, public IPlayableBehaviour
{
    MANAGED_CLASS(PlayableBehaviour, managed::Object)

public:
    virtual void PrepareData(Playable, FrameData) {}
    void PrepareFrame(Playable, FrameData) override {}
    void ProcessFrame(Playable, FrameData, managed::Object*) override {}
    void OnPlayableCreate(Playable) override {}
    void OnPlayableDestroy(Playable) override {}
    virtual void OnBehaviourDelay(Playable, FrameData) {}
    void OnBehaviourPlay(Playable, FrameData) override {}
    void OnBehaviourPause(Playable, FrameData) override {}
    void OnGraphStart(Playable) override {}
    void OnGraphStop(Playable) override {}
    // A shallow member-wise copy of the behaviour (references shared).
    virtual managed::Ref<managed::Object> Clone();
};

// A script asset that makes playables; the engine calls the two statics.
class PlayableAsset : public ScriptableObject
{
    MANAGED_CLASS(PlayableAsset, ScriptableObject)

public:
    // Each asset class makes its own playables: the base makes none.
    virtual Playable CreatePlayable(PlayableGraph graph, GameObject* owner);
    // Positive infinity.
    virtual double get_duration();
    // No outputs.
    virtual managed::Ref<managed::Array<PlayableBinding>> get_outputs();

    // Writes the asset's playable through `result`, the null playable for an
    // asset that is null in the engine's sense.
    static void Internal_CreatePlayable(PlayableAsset* asset, PlayableGraph graph, GameObject* owner, intptr_t result);
    // Writes the asset's duration through `duration`; a null reference raises
    // System.NullReferenceException.
    static void Internal_GetPlayableAssetDuration(PlayableAsset* asset, intptr_t duration);
};
} // namespace VeltoEngine::Playables

// The experimental playables and output of the core module: values over a
// handle, equal when their handles are.
namespace VeltoEngine::Experimental::Playables
{
using VeltoEngine::Playables::PlayableHandle;
using VeltoEngine::Playables::PlayableOutputHandle;

#define VELTO_HANDLE_PLAYABLE(Name)                                                                                                        \
    struct Name                                                                                                                            \
    {                                                                                                                                      \
        MANAGED_STRUCT(Name)                                                                                                               \
        PlayableHandle GetHandle() const { return m_Handle; }                                                                              \
        bool Equals(Name other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }                                 \
        PlayableHandle m_Handle{};                                                                                                         \
    };
VELTO_HANDLE_PLAYABLE(CameraPlayable)
VELTO_HANDLE_PLAYABLE(MaterialEffectPlayable)
VELTO_HANDLE_PLAYABLE(TextureMixerPlayable)
#undef VELTO_HANDLE_PLAYABLE

struct TexturePlayableOutput
{
    MANAGED_STRUCT(TexturePlayableOutput)

    PlayableOutputHandle GetHandle() const { return m_Handle; }

    PlayableOutputHandle m_Handle{};
};
} // namespace VeltoEngine::Experimental::Playables
