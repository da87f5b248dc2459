/*
 * Gives the scripting runtime its view of the animation playables, small values that wrap one
 * playable handle. Construction from a handle goes through one shared check, which separates live
 * handles of the wrong type from dead or null ones. A macro writes the description and null
 * accessor for the types that differ in name alone; the clip playable has no null instance and the
 * controller playable has a settable handle, so those two are written out. Null instances live in
 * companion statics objects, and the last function puts the value types into the module's image.
 */
#include "ScriptingApi/Animation/AnimationPlayables.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Animation/Animation.h"

namespace VeltoEngine::Animations
{
namespace
{
// VELTO_DESCRIBE_CHECKED_PLAYABLE uses these two constants by name, so they have to be visible
// wherever it is expanded.
constexpr uint32_t kStaticProperty = managed::kMethodPublic | managed::kMethodStatic;
constexpr uint32_t kNullField = managed::kFieldPrivate | managed::kFieldInitOnly;
} // namespace

PlayableHandle playables_detail::CheckedHandle(PlayableHandle handle, bool ofThisType)
{
    // ofThisType is false for a dead handle too, since callers ask for the type only after
    // IsValid, so validity is tested again here. For a mixer value, a live clip is valid but of
    // another type and raises; a dead clip is not valid and is returned unchanged.
    if (!ofThisType && handle.IsValid())
        managed::Raise<managed::InvalidCastException>(AnimationTexts::kIncompatiblePlayableHandle);
    return handle;
}

void AnimationClipPlayable::Describe(managed::ClassBuilder<AnimationClipPlayable>& d)
{
    using namespace managed;
    // The clip playable has no static null field and no Null property, so the macro below does not
    // fit it.
    d.Name("VeltoEngine.Animations", "AnimationClipPlayable", kAnimationModuleAssembly);
    d.Field("m_Handle", &AnimationClipPlayable::m_Handle, kFieldPrivate);
    d.Method<&AnimationClipPlayable::GetHandle>("GetHandle", kMethodPublic);
    d.Method<&AnimationClipPlayable::Equals>("Equals", kMethodPublic).Params({"other"});
}
MANAGED_CLASS_DEFINE(AnimationClipPlayable)

// The value type's description and its statics' under the namespace's name.
#define VELTO_DESCRIBE_CHECKED_PLAYABLE(Type, Namespace)                                                                                   \
    Type Type::get_Null()                                                                                                                  \
    {                                                                                                                                      \
        return managed::GetStatics<Type##Statics>()->m_NullPlayable;                                                                       \
    }                                                                                                                                      \
    void Type::Describe(managed::ClassBuilder<Type>& d)                                                                                    \
    {                                                                                                                                      \
        using namespace managed;                                                                                                           \
        d.Name(Namespace, #Type, kAnimationModuleAssembly);                                                                                \
        d.Field("m_Handle", &Type::m_Handle, kFieldPrivate);                                                                               \
        d.StaticField("m_NullPlayable", &Type##Statics::m_NullPlayable, kNullField);                                                       \
        d.Property<&Type::get_Null>("Null", kStaticProperty);                                                                              \
        d.Method<&Type::GetHandle>("GetHandle", kMethodPublic);                                                                            \
        d.Method<&Type::Equals>("Equals", kMethodPublic).Params({"other"});                                                                \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Type)                                                                                                             \
    void Type##Statics::Describe(managed::ClassBuilder<Type##Statics>& d)                                                                  \
    {                                                                                                                                      \
        using namespace managed;                                                                                                           \
        d.Name(Namespace, #Type "/Statics", kAnimationModuleAssembly);                                                                     \
        d.Field("m_NullPlayable", &Type##Statics::m_NullPlayable, kFieldPrivate | kFieldStatic);                                           \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Type##Statics)

VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationLayerMixerPlayable, "VeltoEngine.Animations")
VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationMixerPlayable, "VeltoEngine.Animations")
VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationMotionXToDeltaPlayable, "VeltoEngine.Animations")
VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationOffsetPlayable, "VeltoEngine.Animations")
VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationPosePlayable, "VeltoEngine.Animations")
VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationRemoveScalePlayable, "VeltoEngine.Animations")

AnimatorControllerPlayable::AnimatorControllerPlayable(PlayableHandle handle)
{
    // SetHandle reads m_Handle before writing it and raises if it is live, so the value must start
    // from a handle that is not.
    m_Handle = PlayableHandle::get_Null();
    // Going through SetHandle gives construction the same type check as a later assignment.
    SetHandle(handle);
}

AnimatorControllerPlayable AnimatorControllerPlayable::get_Null()
{
    // Returns a copy, so calling SetHandle on the result leaves the shared null instance as it
    // was.
    return managed::GetStatics<AnimatorControllerPlayableStatics>()->m_NullPlayable;
}

void AnimatorControllerPlayable::SetHandle(PlayableHandle handle)
{
    // Comes before the type check, so a value with a live handle refuses even that same handle.
    // Once its playable has gone, the value may take a new one.
    if (m_Handle.IsValid())
        managed::RaiseInvalidOperationException(AnimationTexts::kControllerPlayableHandleSet);
    // IsValid must stay to the left of the &&, as HasPlayableType raises System.ArgumentException
    // on a dead handle. If the check raises, the assignment does not happen and m_Handle keeps its
    // old value.
    m_Handle = playables_detail::CheckedHandle(handle, handle.IsValid() && handle.HasPlayableType<AnimatorControllerPlayable>());
}

void AnimatorControllerPlayable::Describe(managed::ClassBuilder<AnimatorControllerPlayable>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Animations", "AnimatorControllerPlayable", kAnimationModuleAssembly);
    d.Field("m_Handle", &AnimatorControllerPlayable::m_Handle, kFieldPrivate);
    // Described as a static of the value type, though the storage is a member of the separate
    // statics object that GetStatics returns.
    d.StaticField("m_NullPlayable", &AnimatorControllerPlayableStatics::m_NullPlayable, kNullField);
    d.Property<&AnimatorControllerPlayable::get_Null>("Null", kStaticProperty);
    d.Method<&AnimatorControllerPlayable::GetHandle>("GetHandle", kMethodPublic);
    d.Method<&AnimatorControllerPlayable::SetHandle>("SetHandle", kMethodPublic).Params({"handle"});
    d.Method<&AnimatorControllerPlayable::Equals>("Equals", kMethodPublic).Params({"other"});
}
MANAGED_CLASS_DEFINE(AnimatorControllerPlayable)

void AnimatorControllerPlayableStatics::Describe(managed::ClassBuilder<AnimatorControllerPlayableStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Animations", "AnimatorControllerPlayable/Statics", kAnimationModuleAssembly);
    d.Field("m_NullPlayable", &AnimatorControllerPlayableStatics::m_NullPlayable, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(AnimatorControllerPlayableStatics)
} // namespace VeltoEngine::Animations

namespace VeltoEngine::Experimental::Animations
{
namespace
{
using VeltoEngine::kAnimationModuleAssembly;
// Repeated because VeltoEngine::Animations does not enclose this namespace, so the macro's
// unqualified names would not find the constants above.
constexpr uint32_t kStaticProperty = managed::kMethodPublic | managed::kMethodStatic;
constexpr uint32_t kNullField = managed::kFieldPrivate | managed::kFieldInitOnly;
} // namespace

// The namespace text goes into the managed name as given; nothing ties it to the enclosing C++
// namespace, so the two have to be changed together.
VELTO_DESCRIBE_CHECKED_PLAYABLE(AnimationScriptPlayable, "VeltoEngine.Experimental.Animations")
} // namespace VeltoEngine::Experimental::Animations

#undef VELTO_DESCRIBE_CHECKED_PLAYABLE

void VeltoEngine::Animations::RegisterAnimationPlayables(managed::Image& image)
{
    // The statics classes have no line in this list; GetStatics reaches them by their C++ type.
    image.Register<AnimationClipPlayable>();
    image.Register<AnimationLayerMixerPlayable>();
    image.Register<AnimationMixerPlayable>();
    image.Register<AnimationMotionXToDeltaPlayable>();
    image.Register<AnimationOffsetPlayable>();
    image.Register<AnimationPosePlayable>();
    image.Register<AnimationRemoveScalePlayable>();
    image.Register<AnimatorControllerPlayable>();
    image.Register<Experimental::Animations::AnimationScriptPlayable>();
}
