#pragma once

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Playables.h"

// The animation module's playables: 16-byte values over one playable handle,
// equal when their handles are. A value made from a handle checks it: a live
// handle whose playable is of another type is refused with
// System.InvalidCastException; a dead or null one is kept as it is. Every type
// but the clip playable keeps a static null instance, made once from the null
// handle. The controller playable takes its handle through SetHandle, once.
namespace VeltoEngine::Animations
{
using Playables::PlayableHandle;

namespace playables_detail
{
// The handle, after the check every value made from a handle runs: a live
// handle of another playable type raises System.InvalidCastException.
PlayableHandle CheckedHandle(PlayableHandle handle, bool ofThisType);
} // namespace playables_detail

struct AnimationClipPlayable
{
    MANAGED_STRUCT(AnimationClipPlayable)

    PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AnimationClipPlayable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }

    PlayableHandle m_Handle{};
};

// A checked value type over a handle with its static null instance.
#define VELTO_CHECKED_ANIMATION_PLAYABLE(Type)                                                                                             \
    struct Type                                                                                                                            \
    {                                                                                                                                      \
        MANAGED_STRUCT(Type)                                                                                                               \
                                                                                                                                           \
        Type() = default;                                                                                                                  \
        explicit Type(PlayableHandle handle) : m_Handle(CheckHandle(handle)) {}                                                            \
        static Type get_Null();                                                                                                            \
        PlayableHandle GetHandle() const { return m_Handle; }                                                                              \
        bool Equals(Type other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }                                 \
                                                                                                                                           \
        PlayableHandle m_Handle{};                                                                                                         \
                                                                                                                                           \
    private:                                                                                                                               \
        static PlayableHandle CheckHandle(PlayableHandle handle)                                                                           \
        {                                                                                                                                  \
            return playables_detail::CheckedHandle(handle, handle.IsValid() && handle.HasPlayableType<Type>());                            \
        }                                                                                                                                  \
    };                                                                                                                                     \
    class Type##Statics final : public managed::Object                                                                                     \
    {                                                                                                                                      \
        MANAGED_CLASS(Type##Statics, managed::Object)                                                                                      \
                                                                                                                                           \
    public:                                                                                                                                \
        void Initialize() { m_NullPlayable = Type(PlayableHandle::get_Null()); }                                                           \
                                                                                                                                           \
        Type m_NullPlayable{};                                                                                                             \
    };

VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationLayerMixerPlayable)
VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationMixerPlayable)
VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationMotionXToDeltaPlayable)
VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationOffsetPlayable)
VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationPosePlayable)
VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationRemoveScalePlayable)

// The playable that runs an animator controller. Its handle is set once:
// SetHandle raises System.InvalidOperationException while the value holds a
// live handle, System.InvalidCastException for a live handle of another
// playable type.
struct AnimatorControllerPlayable
{
    MANAGED_STRUCT(AnimatorControllerPlayable)

    AnimatorControllerPlayable() = default;
    explicit AnimatorControllerPlayable(PlayableHandle handle);
    static AnimatorControllerPlayable get_Null();
    PlayableHandle GetHandle() const { return m_Handle; }
    void SetHandle(PlayableHandle handle);
    bool Equals(AnimatorControllerPlayable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }

    PlayableHandle m_Handle{};
};

// The engine passes the controller playable to a behaviour's message as its
// 16-byte handle.
static_assert(sizeof(AnimatorControllerPlayable) == 16, "a controller playable is its playable handle");

class AnimatorControllerPlayableStatics final : public managed::Object
{
    MANAGED_CLASS(AnimatorControllerPlayableStatics, managed::Object)

public:
    void Initialize() { m_NullPlayable = AnimatorControllerPlayable(PlayableHandle::get_Null()); }

    AnimatorControllerPlayable m_NullPlayable{};
};
} // namespace VeltoEngine::Animations

namespace VeltoEngine::Experimental::Animations
{
using VeltoEngine::Playables::PlayableHandle;
namespace playables_detail = VeltoEngine::Animations::playables_detail;

VELTO_CHECKED_ANIMATION_PLAYABLE(AnimationScriptPlayable)
} // namespace VeltoEngine::Experimental::Animations

#undef VELTO_CHECKED_ANIMATION_PLAYABLE

namespace managed
{
class Image;
}

namespace VeltoEngine::Animations
{
// Registers the playables with the module's assembly, in the module's order.
void RegisterAnimationPlayables(managed::Image& image);
} // namespace VeltoEngine::Animations
