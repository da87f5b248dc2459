// The descriptions of the module's classes and the assembly's registration.

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Animation/AnimationPlayables.h"

using namespace managed;

// An enum cannot carry a member function, so its description is written as a specialisation of
// ClassOf. The classes further down describe themselves through a Describe member instead.
void managed::ClassOf<VeltoEngine::PlayMode>::Describe(ClassBuilder<VeltoEngine::PlayMode>& d)
{
    d.Name("VeltoEngine", "PlayMode", VeltoEngine::kAnimationModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::PlayMode)

void managed::ClassOf<VeltoEngine::AvatarIKGoal>::Describe(ClassBuilder<VeltoEngine::AvatarIKGoal>& d)
{
    // The engine's IK calls take this enum by value; the tests see LeftHand logged as 2, so
    // renumbering its members would make a call address another goal.
    d.Name("VeltoEngine", "AvatarIKGoal", VeltoEngine::kAnimationModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::AvatarIKGoal)

void managed::ClassOf<VeltoEngine::StateInfoIndex>::Describe(ClassBuilder<VeltoEngine::StateInfoIndex>& d)
{
    d.Name("VeltoEngine", "StateInfoIndex", VeltoEngine::kAnimationModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::StateInfoIndex)

namespace VeltoEngine
{
void AnimationState::Describe(ClassBuilder<AnimationState>& d)
{
    // AnimationState derives from TrackedReference, so two objects are equal when they hold the
    // same m_Ptr. The class describes no field of its own.
    d.Name("VeltoEngine", "AnimationState", kAnimationModuleAssembly).Flags(kTypeSealed);
    // No getter goes with these three setters, so they are described as methods under the full
    // accessor name, set_ prefix included.
    d.Method<&AnimationState::set_normalizedTime>("set_normalizedTime").Params({"value"});
    d.Method<&AnimationState::set_speed>("set_speed").Params({"value"});
    d.Method<&AnimationState::set_layer>("set_layer").Params({"value"});
    // Managed code sees two overloads of AddMixingTransform, told apart by parameter count. In C++
    // they have different names, so the address given as template argument picks one function
    // without its signature being spelled out.
    d.Method<&AnimationState::AddMixingTransformRecursive>("AddMixingTransform").Params({"mix", "recursive"});
    d.Method<&AnimationState::AddMixingTransform>("AddMixingTransform").Params({"mix"});
}
MANAGED_CLASS_DEFINE(AnimationState)

void Animation::Describe(ClassBuilder<Animation>& d)
{
    d.Name("VeltoEngine", "Animation", kAnimationModuleAssembly).Flags(kTypeSealed).Implements<IEnumerable>();
    // get_Item is the accessor name .NET gives a default indexer, so a script's animation["Run"]
    // arrives at GetStateByName.
    d.Method<&Animation::GetStateByName>("get_Item").Params({"name"});
    d.Method<&Animation::Play>("Play");
    // Two of the four Play overloads take one argument, so the count cannot choose between them.
    // The parameter's type has to, and it comes from the C++ signature behind the method pointer.
    d.Method<&Animation::PlayWithMode>("Play").Params({"mode"});
    d.Method<&Animation::PlayNamed>("Play").Params({"animation"});
    d.Method<&Animation::PlayNamedWithMode>("Play").Params({"animation", "mode"});
    // The one-argument form fills in what the caller leaves out: CrossFade("Run") reaches the
    // engine with a fade length of 0.3 and mode 0.
    d.Method<&Animation::CrossFade>("CrossFade").Params({"animation"});
    d.Method<&Animation::CrossFadeLength>("CrossFade").Params({"animation", "fadeLength"});
    d.Method<&Animation::CrossFadeFull>("CrossFade").Params({"animation", "fadeLength", "mode"});
    d.Method<&Animation::PlayDefaultAnimation>("PlayDefaultAnimation", kMethodPrivate).Params({"mode"});
    d.Method<&Animation::GetState>("GetState", kMethodAssembly).Params({"name"});
    // The enumerator rests on this call and the next. Assembly visibility leaves them open to the
    // module's own code and closed to scripts.
    d.Method<&Animation::GetStateAtIndex>("GetStateAtIndex", kMethodAssembly).Params({"index"});
    d.Method<&Animation::GetStateCount>("GetStateCount", kMethodAssembly);
    d.Property<&Animation::get_animatePhysics>("animatePhysics");
    // Virtual because it answers IEnumerable: callers that hold the Animation as that interface
    // reach it through the slot.
    d.Method<&Animation::GetEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Animation)

void Animation::Enumerator::Describe(ClassBuilder<Enumerator>& d)
{
    d.Name("VeltoEngine", "Enumerator", kAnimationModuleAssembly).NestedIn<Animation>().Flags(kTypeSealed).Implements<IEnumerator>();
    // These two fields are the enumerator's whole state, the Animation it walks and its position.
    // The states themselves are not copied up front but fetched from the engine by index.
    d.Field("m_Outer", &Enumerator::m_Outer, kFieldPrivate);
    d.Field("m_CurrentIndex", &Enumerator::m_CurrentIndex, kFieldPrivate);
    d.Method<&Enumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual);
    d.Method<&Enumerator::GetCurrent>("get_Current", kMethodPublic | kMethodVirtual);
    d.Method<&Enumerator::Reset>("Reset", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Animation::Enumerator)

void AnimatorStateInfo::Describe(ClassBuilder<AnimatorStateInfo>& d)
{
    d.Name("VeltoEngine", "AnimatorStateInfo", kAnimationModuleAssembly);
    // IsName hashes its argument and accepts a match with any of these three hashes. They stand at
    // the front of the record, which puts m_FullPathHash at byte 8 and m_NormalizedTime at byte
    // 12, the offsets the tests check.
    d.Field("m_NameHash", &AnimatorStateInfo::m_NameHash, kFieldPrivate);
    d.Field("m_PathHash", &AnimatorStateInfo::m_PathHash, kFieldPrivate);
    d.Field("m_FullPathHash", &AnimatorStateInfo::m_FullPathHash, kFieldPrivate);
    d.Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, kFieldPrivate);
    // Fields that no method described here exposes are still described, because the record has to
    // keep the engine's layout and the tests audit the layout of each class in the image.
    d.Field("m_Unread0", &AnimatorStateInfo::m_Unread0, kFieldPrivate);
    d.Field("m_Unread1", &AnimatorStateInfo::m_Unread1, kFieldPrivate);
    d.Field("m_Unread2", &AnimatorStateInfo::m_Unread2, kFieldPrivate);
    d.Field("m_Unread3", &AnimatorStateInfo::m_Unread3, kFieldPrivate);
    d.Field("m_Unread4", &AnimatorStateInfo::m_Unread4, kFieldPrivate);
    d.Method<&AnimatorStateInfo::IsName>("IsName").Params({"name"});
    d.Property<&AnimatorStateInfo::get_normalizedTime>("normalizedTime");
}
MANAGED_CLASS_DEFINE(AnimatorStateInfo)

void Animator::Describe(ClassBuilder<Animator>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Animator", kAnimationModuleAssembly);
    d.Property<&Animator::get_isHuman>("isHuman");
    // The public parameter methods are thin. SetBool, for one, passes the name unchanged to
    // SetBoolString, and a name that matches no parameter is neither refused nor logged on this
    // side.
    d.Method<&Animator::GetFloat>("GetFloat").Params({"name"});
    d.Method<&Animator::SetFloat>("SetFloat").Params({"name", "value"});
    d.Method<&Animator::GetBool>("GetBool").Params({"name"});
    d.Method<&Animator::SetBool>("SetBool").Params({"name", "value"});
    d.Method<&Animator::SetTrigger>("SetTrigger").Params({"name"});
    d.Method<&Animator::ResetTrigger>("ResetTrigger").Params({"name"});
    // Internal calls are registered under class and method name, such as
    // VeltoEngine.Animator::SetBoolString, so these names have to agree with the engine's
    // bindings.
    d.Method<&Animator::GetFloatString>("GetFloatString", kMethodPrivate).Params({"name"});
    d.Method<&Animator::SetFloatString>("SetFloatString", kMethodPrivate).Params({"name", "value"});
    d.Method<&Animator::GetBoolString>("GetBoolString", kMethodPrivate).Params({"name"});
    d.Method<&Animator::SetBoolString>("SetBoolString", kMethodPrivate).Params({"name", "value"});
    d.Method<&Animator::SetTriggerString>("SetTriggerString", kMethodPrivate).Params({"name"});
    d.Method<&Animator::ResetTriggerString>("ResetTriggerString", kMethodPrivate).Params({"name"});
    d.Property<&Animator::get_deltaPosition>("deltaPosition");
    d.Method<&Animator::set_applyRootMotion>("set_applyRootMotion").Params({"value"});
    d.Method<&Animator::get_updateMode>("get_updateMode");
    // Outside the IK pass this logs a warning on each call and still hands the goal to the engine,
    // so a misplaced call is reported but not dropped.
    d.Method<&Animator::SetIKPosition>("SetIKPosition").Params({"goal", "goalPosition"});
    d.Method<&Animator::SetIKRotation>("SetIKRotation").Params({"goal", "goalRotation"});
    d.Method<&Animator::SetIKPositionWeight>("SetIKPositionWeight").Params({"goal", "value"});
    d.Method<&Animator::SetIKRotationWeight>("SetIKRotationWeight").Params({"goal", "value"});
    d.Method<&Animator::SetLookAtPosition>("SetLookAtPosition").Params({"lookAtPosition"});
    d.Method<&Animator::SetLookAtWeight>("SetLookAtWeight").Params({"weight", "bodyWeight", "headWeight", "eyesWeight", "clampWeight"});
    d.Method<&Animator::CheckIfInIKPass>("CheckIfInIKPass", kMethodPrivate);
    d.Method<&Animator::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo").Params({"layerIndex"});
    d.Property<&Animator::get_pivotPosition>("pivotPosition");
    d.Method<&Animator::set_speed>("set_speed").Params({"value"});
    // Four CrossFade overloads follow: three take the state's name and the last its hash. The
    // shorter ones leave the trailing values for the method to supply.
    d.Method<&Animator::CrossFadeName>("CrossFade").Params({"stateName", "normalizedTransitionDuration", "layer"});
    d.Method<&Animator::CrossFadeNameOffset>("CrossFade")
        .Params({"stateName", "normalizedTransitionDuration", "layer", "normalizedTimeOffset"});
    d.Method<&Animator::CrossFadeNameFull>("CrossFade")
        .Params({"stateName", "normalizedTransitionDuration", "layer", "normalizedTimeOffset", "normalizedTransitionTime"});
    // Has the same five-argument shape as CrossFadeNameFull; the first parameter alone separates
    // them, a name there and an integer hash here.
    d.Method<&Animator::CrossFade>("CrossFade")
        .Params({"stateHashName", "normalizedTransitionDuration", "layer", "normalizedTimeOffset", "normalizedTransitionTime"});
    // The id is checked before the engine is asked: 54 is accepted, while 55 and -1 raise
    // System.IndexOutOfRangeException. An accepted id is first turned into an index by
    // HumanTrait's GetBoneIndexFromMono, and that index goes to GetBoneTransformInternal.
    d.Method<&Animator::GetBoneTransform>("GetBoneTransform").Params({"humanBoneId"});
    d.Method<&Animator::GetBoneTransformInternal>("GetBoneTransformInternal", kMethodPrivate).Params({"humanBoneId"});
    d.Property<&Animator::get_hasBoundPlayables>("hasBoundPlayables");
    // Static, so a name can be hashed without an Animator. The engine's hash is the CRC-32 of the
    // name, and 0 for null or an empty name.
    d.Method<&Animator::StringToHash>("StringToHash", kStatic).Params({"name"});
    d.Method<&Animator::IsInIKPass>("IsInIKPass", kMethodPrivate);
    d.Property<&Animator::get_logWarnings>("logWarnings");
}
MANAGED_CLASS_DEFINE(Animator)

void AnimationEvent::Describe(ClassBuilder<AnimationEvent>& d)
{
    d.Name("VeltoEngine", "AnimationEvent", kAnimationModuleAssembly).Flags(kTypeSealed);
    // Assembly visibility leaves these fields open to the module's own classes and closed to
    // scripts in other assemblies.
    d.Field("m_Time", &AnimationEvent::m_Time, kFieldAssembly);
    d.Field("m_EventFunction", &AnimationEvent::m_EventFunction, kFieldAssembly);
    d.Field("m_StringArg", &AnimationEvent::m_StringArg, kFieldAssembly);
    d.Field("m_ObjectArg", &AnimationEvent::m_ObjectArg, kFieldAssembly);
    d.Field("m_FloatArg", &AnimationEvent::m_FloatArg, kFieldAssembly);
    d.Field("m_IntArg", &AnimationEvent::m_IntArg, kFieldAssembly);
    d.Field("m_SendOptions", &AnimationEvent::m_SendOptions, kFieldAssembly);
    d.Field("m_Source", &AnimationEvent::m_Source, kFieldAssembly);
    d.Field("m_StateSender", &AnimationEvent::m_StateSender, kFieldAssembly);
    // .ctor is the runtime's reserved name for an instance constructor. C++ does not let a
    // constructor's address be taken, so an ordinary method, Construct, stands behind it.
    d.Method<&AnimationEvent::Construct>(".ctor", kMethodPublic);
}
MANAGED_CLASS_DEFINE(AnimationEvent)

void HumanTrait::Describe(ClassBuilder<HumanTrait>& d)
{
    d.Name("VeltoEngine", "HumanTrait", kAnimationModuleAssembly).Flags(kTypeSealed);
    d.Method<&HumanTrait::GetBoneIndexFromMono>("GetBoneIndexFromMono", kMethodAssembly | kMethodStatic).Params({"humanId"});
}
MANAGED_CLASS_DEFINE(HumanTrait)

void StateMachineBehaviour::Describe(ClassBuilder<StateMachineBehaviour>& d)
{
    using Self = StateMachineBehaviour;
    using State = void(Animator*, AnimatorStateInfo, int32_t);
    using StateOfPlayable = void(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable);
    using Machine = void(Animator*, int32_t);
    using MachineOfPlayable = void(Animator*, int32_t, ControllerPlayable);
    // Virtual, so a script overrides the messages it wants. For a message the script leaves alone,
    // the engine's finder returns null.
    constexpr uint32_t kMessage = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "StateMachineBehaviour", kAnimationModuleAssembly).Flags(kTypeAbstract);
    // The message names are overloaded in C++, so &Self::OnStateEnter alone would be ambiguous as
    // a template argument. The signature alias given first selects the form.
    d.Method<State, &Self::OnStateEnter>("OnStateEnter", kMessage).Params({"animator", "stateInfo", "layerIndex"});
    d.Method<State, &Self::OnStateUpdate>("OnStateUpdate", kMessage).Params({"animator", "stateInfo", "layerIndex"});
    d.Method<State, &Self::OnStateExit>("OnStateExit", kMessage).Params({"animator", "stateInfo", "layerIndex"});
    d.Method<State, &Self::OnStateMove>("OnStateMove", kMessage).Params({"animator", "stateInfo", "layerIndex"});
    d.Method<State, &Self::OnStateIK>("OnStateIK", kMessage).Params({"animator", "stateInfo", "layerIndex"});
    // State machine messages carry a path hash in place of the state record and layer, so their
    // plain form has two parameters, not three.
    d.Method<Machine, &Self::OnStateMachineEnter>("OnStateMachineEnter", kMessage).Params({"animator", "stateMachinePathHash"});
    d.Method<Machine, &Self::OnStateMachineExit>("OnStateMachineExit", kMessage).Params({"animator", "stateMachinePathHash"});
    // The forms with a trailing controller have to stay after the plain ones: for OnStateEnter the
    // tests expect parameter counts of 3 and then 4 in the class's method list.
    d.Method<StateOfPlayable, &Self::OnStateEnter>("OnStateEnter", kMessage).Params({"animator", "stateInfo", "layerIndex", "controller"});
    d.Method<StateOfPlayable, &Self::OnStateUpdate>("OnStateUpdate", kMessage)
        .Params({"animator", "stateInfo", "layerIndex", "controller"});
    d.Method<StateOfPlayable, &Self::OnStateExit>("OnStateExit", kMessage).Params({"animator", "stateInfo", "layerIndex", "controller"});
    d.Method<StateOfPlayable, &Self::OnStateMove>("OnStateMove", kMessage).Params({"animator", "stateInfo", "layerIndex", "controller"});
    d.Method<StateOfPlayable, &Self::OnStateIK>("OnStateIK", kMessage).Params({"animator", "stateInfo", "layerIndex", "controller"});
    d.Method<MachineOfPlayable, &Self::OnStateMachineEnter>("OnStateMachineEnter", kMessage)
        .Params({"animator", "stateMachinePathHash", "controller"});
    d.Method<MachineOfPlayable, &Self::OnStateMachineExit>("OnStateMachineExit", kMessage)
        .Params({"animator", "stateMachinePathHash", "controller"});
}
MANAGED_CLASS_DEFINE(StateMachineBehaviour)

void AnimatorOverrideController::Describe(ClassBuilder<AnimatorOverrideController>& d)
{
    d.Name("VeltoEngine", "AnimatorOverrideController", kAnimationModuleAssembly);
    // The managed field name has no m_ prefix, unlike the C++ member, so a lookup by name must use
    // dirtyCallback.
    d.Field("dirtyCallback", &AnimatorOverrideController::m_DirtyCallback, kFieldAssembly);
    // The controller comes as an argument, so it can be null, and that raises
    // System.NullReferenceException. A controller with no callback set is left alone.
    d.Method<&AnimatorOverrideController::OnInvalidateOverrideController>("OnInvalidateOverrideController", kMethodAssembly | kMethodStatic)
        .Params({"controller"});
}
MANAGED_CLASS_DEFINE(AnimatorOverrideController)

namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterAnimationModuleClasses(Image& image)
{
    image.Register<PlayMode>();
    image.Register<AvatarIKGoal>();
    image.Register<StateInfoIndex>();
    image.Register<AnimationState>();
    image.Register<Animation>();
    image.Register<Animation::Enumerator>();
    image.Register<AnimatorStateInfo>();
    image.Register<Animator>();
    image.Register<AnimationEvent>();
    image.Register<HumanTrait>();
    image.Register<StateMachineBehaviour>();
    image.Register<AnimatorOverrideController>();
    // The playables keep their own list beside their descriptions, and this call puts them after
    // the classes above. A class in neither list is not in the image, so the tests' layout audit,
    // which walks the image, passes it by.
    Animations::RegisterAnimationPlayables(image);
}
} // namespace

// The function sits in an unnamed namespace, so this record is how other code reaches it.
// LoadAssembly takes the record, which pairs the assembly's name with the function that fills its
// image.
const AssemblyRegistration kAnimationModuleRegistration = {kAnimationModuleAssembly, &RegisterAnimationModuleClasses};
} // namespace VeltoEngine
