/*
 * Gives the managed playables their out-of-line members and describes each type to the managed
 * runtime by name, fields and methods. A null value starts in the statics of a handle type, is
 * copied by Initialize into the statics of the wrapper type, and comes back out through get_Null.
 * Questions about a live playable go through two internal-call slots to the engine. In the other
 * direction the engine calls the two Internal_ statics of PlayableAsset with a raw address, and
 * they store the answer of the asset's virtual method there. The experimental types at the end are
 * described the same way, three of them through one shared template.
 */
#include "ScriptingApi/Core/Playables.h"

#include <limits>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/MemberwiseClone.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace VeltoEngine::Playables
{
namespace
{
// The C++ pointer parameter stands for the by-reference `&` in the signature text. The two are
// written separately, so a change to one needs the same change to the other.
managed::InternalCallSlot<bool(const PlayableHandle*)>
    s_PlayableHandleIsValid("VeltoEngine.Playables.PlayableHandle::IsValid_Injected(VeltoEngine.Playables.PlayableHandle&)");
// Declared to return a plain managed Object, which is why GetPlayableType has to cast the result
// to Type.
managed::InternalCallSlot<managed::Ref<managed::Object>(const PlayableHandle*)>
    s_PlayableHandleGetPlayableType("VeltoEngine.Playables.PlayableHandle::GetPlayableType_Injected(VeltoEngine.Playables.PlayableHandle&)");

constexpr const char* kPlayablesNamespace = "VeltoEngine.Playables";
// The flag sets build on one another: kOperator is public, static and special-name, and kAbstract
// is public, virtual and abstract. A flag added to kStatic therefore also reaches every operator
// described below.
constexpr uint32_t kStatic = managed::kMethodPublic | managed::kMethodStatic;
constexpr uint32_t kOperator = kStatic | managed::kMethodSpecialName;
constexpr uint32_t kVirtual = managed::kMethodPublic | managed::kMethodVirtual;
constexpr uint32_t kAbstract = kVirtual | managed::kMethodAbstract;
} // namespace

// ---- PlayableHandle ----

PlayableHandle PlayableHandle::get_Null()
{
    // Returned by value, so a caller that changes its copy leaves the shared null as it was.
    return managed::GetStatics<PlayableHandleStatics>()->m_Null;
}

// The order of the tests matters: null is ruled out before GetClass is called, and the class is
// matched before Unbox reads the contents as a PlayableHandle. A boxed PlayableOutputHandle
// holding the same pointer and version has the same layout but another class, so it is not equal.
bool PlayableHandle::Equals(managed::Object* other) const
{
    return other != nullptr && other->GetClass() == StaticClass() && CompareVersion(*this, managed::Unbox<PlayableHandle>(other));
}

// Not the same as comparing with Null: a handle whose node is gone keeps its old pointer and
// version, so it differs from Null and still is not valid. The engine gets the address of this
// very handle and no copy is made.
bool PlayableHandle::IsValid() const
{
    return s_PlayableHandleIsValid(this);
}

managed::Ref<managed::Type> PlayableHandle::GetPlayableType() const
{
    // The result is dropped on purpose: the call is here so that the type's statics are fetched
    // before the engine is asked.
    managed::GetStatics<PlayableHandleStatics>();
    return managed::As<managed::Type>(s_PlayableHandleGetPlayableType(this).Get());
}

// The quoted names are what the runtime is told and are independent of the C++ identifiers.
// Renaming a C++ member leaves its described name unchanged, and editing the text changes what
// lookups by name can find.
void PlayableHandle::Describe(managed::ClassBuilder<PlayableHandle>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableHandle", kCoreModuleAssembly);
    d.Field("m_Handle", &PlayableHandle::m_Handle, kFieldAssembly);
    d.Field("m_Version", &PlayableHandle::m_Version, kFieldAssembly);
    // The storage is a member of PlayableHandleStatics, but the field is described as belonging to
    // PlayableHandle itself.
    d.StaticField("m_Null", &PlayableHandleStatics::m_Null, kFieldPrivate);
    d.Property<&PlayableHandle::get_Null>("Null", kStatic);
    d.Method<&PlayableHandle::CompareVersion>("CompareVersion", kMethodAssembly | kMethodStatic).Params({"lhs", "rhs"});
    d.Method<&PlayableHandle::op_Equality>("op_Equality", kOperator).Params({"x", "y"});
    d.Method<&PlayableHandle::op_Inequality>("op_Inequality", kOperator).Params({"x", "y"});
    // The explicit function type picks one of the two Equals overloads; a bare
    // &PlayableHandle::Equals would be ambiguous. This one takes any object, the next one a handle
    // by value.
    d.Method<bool(managed::Object*) const, &PlayableHandle::Equals>("Equals", kVirtual).Params({"p"});
    d.Method<bool(PlayableHandle) const, &PlayableHandle::Equals>("Equals").Params({"other"});
    d.Method<&PlayableHandle::IsValid>("IsValid", kMethodAssembly);
    d.Method<&PlayableHandle::GetPlayableType>("GetPlayableType", kMethodAssembly);
}
MANAGED_CLASS_DEFINE(PlayableHandle)

void PlayableHandleStatics::Describe(managed::ClassBuilder<PlayableHandleStatics>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableHandle/Statics", kCoreModuleAssembly);
    // An ordinary instance member in C++, flagged static here. The same member is also described
    // as a static field of PlayableHandle, so a change of its name or type concerns both
    // descriptions.
    d.Field("m_Null", &PlayableHandleStatics::m_Null, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlayableHandleStatics)

// ---- Playable ----

Playable Playable::get_Null()
{
    return managed::GetStatics<PlayableStatics>()->m_NullPlayable;
}

void Playable::Describe(managed::ClassBuilder<Playable>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "Playable", kCoreModuleAssembly);
    d.Field("m_Handle", &Playable::m_Handle, kFieldPrivate);
    d.StaticField("m_NullPlayable", &PlayableStatics::m_NullPlayable, kFieldPrivate | kFieldInitOnly);
    d.Property<&Playable::get_Null>("Null", kStatic);
    // Virtual only in the description. The C++ GetHandle is a plain inline member, because a
    // virtual one would put a table pointer into the struct and move m_Handle away from the start
    // of the 16 bytes shared with the engine.
    d.Method<&Playable::GetHandle>("GetHandle", kVirtual);
    d.Method<&Playable::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(Playable)

void PlayableStatics::Describe(managed::ClassBuilder<PlayableStatics>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "Playable/Statics", kCoreModuleAssembly);
    d.Field("m_NullPlayable", &PlayableStatics::m_NullPlayable, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlayableStatics)

void PlayableStatics::Initialize()
{
    // Reads the null from the statics of PlayableHandle, so the wrapper's statics depend on the
    // handle's. The dependency must stay one-way: the handle's statics must not ask for Playable's
    // null in turn.
    m_NullPlayable.m_Handle = PlayableHandle::get_Null();
}

// ---- PlayableOutputHandle ----

PlayableOutputHandle PlayableOutputHandle::get_Null()
{
    return managed::GetStatics<PlayableOutputHandleStatics>()->m_Null;
}

// Unlike PlayableHandle's operator, this one fetches the type's statics before comparing.
// op_Inequality and PlayableOutput::Equals come through here and do the same, while both Equals
// overloads of the handle go straight to CompareVersion.
bool PlayableOutputHandle::op_Equality(PlayableOutputHandle lhs, PlayableOutputHandle rhs)
{
    managed::GetStatics<PlayableOutputHandleStatics>();
    return CompareVersion(lhs, rhs);
}

// The class must match exactly before the value is unboxed. With equal classes, pointer 0x20
// version 1 and pointer 0x20 version 2 still differ, so the same address under a newer version
// does not pass for the old output.
bool PlayableOutputHandle::Equals(managed::Object* other) const
{
    return other != nullptr && other->GetClass() == StaticClass() && CompareVersion(*this, managed::Unbox<PlayableOutputHandle>(other));
}

void PlayableOutputHandle::Describe(managed::ClassBuilder<PlayableOutputHandle>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableOutputHandle", kCoreModuleAssembly);
    d.Field("m_Handle", &PlayableOutputHandle::m_Handle, kFieldAssembly);
    d.Field("m_Version", &PlayableOutputHandle::m_Version, kFieldAssembly);
    d.StaticField("m_Null", &PlayableOutputHandleStatics::m_Null, kFieldPrivate | kFieldInitOnly);
    d.Property<&PlayableOutputHandle::get_Null>("Null", kStatic);
    d.Method<&PlayableOutputHandle::CompareVersion>("CompareVersion", kMethodAssembly | kMethodStatic).Params({"lhs", "rhs"});
    d.Method<&PlayableOutputHandle::op_Equality>("op_Equality", kOperator).Params({"lhs", "rhs"});
    d.Method<&PlayableOutputHandle::op_Inequality>("op_Inequality", kOperator).Params({"lhs", "rhs"});
    // Overload chosen by its full function type, as for PlayableHandle.
    d.Method<bool(managed::Object*) const, &PlayableOutputHandle::Equals>("Equals", kVirtual).Params({"p"});
    d.Method<bool(PlayableOutputHandle) const, &PlayableOutputHandle::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(PlayableOutputHandle)

void PlayableOutputHandleStatics::Describe(managed::ClassBuilder<PlayableOutputHandleStatics>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableOutputHandle/Statics", kCoreModuleAssembly);
    d.Field("m_Null", &PlayableOutputHandleStatics::m_Null, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlayableOutputHandleStatics)

// ---- PlayableOutput ----

PlayableOutput PlayableOutput::get_Null()
{
    return managed::GetStatics<PlayableOutputStatics>()->m_NullPlayableOutput;
}

void PlayableOutput::Describe(managed::ClassBuilder<PlayableOutput>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableOutput", kCoreModuleAssembly);
    d.Field("m_Handle", &PlayableOutput::m_Handle, kFieldPrivate);
    d.StaticField("m_NullPlayableOutput", &PlayableOutputStatics::m_NullPlayableOutput, kFieldPrivate | kFieldInitOnly);
    d.Property<&PlayableOutput::get_Null>("Null", kStatic);
    d.Method<&PlayableOutput::GetHandle>("GetHandle", kVirtual);
    d.Method<&PlayableOutput::Equals>("Equals").Params({"other"});
}
MANAGED_CLASS_DEFINE(PlayableOutput)

void PlayableOutputStatics::Describe(managed::ClassBuilder<PlayableOutputStatics>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableOutput/Statics", kCoreModuleAssembly);
    d.Field("m_NullPlayableOutput", &PlayableOutputStatics::m_NullPlayableOutput, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlayableOutputStatics)

void PlayableOutputStatics::Initialize()
{
    // Same one-way dependency as in PlayableStatics: the output handle's null has to be available
    // before the wrapper's can be set.
    m_NullPlayableOutput.m_Handle = PlayableOutputHandle::get_Null();
}

// ---- ScriptPlayableOutput, PlayableGraph, FrameData ----

void ScriptPlayableOutput::Describe(managed::ClassBuilder<ScriptPlayableOutput>& d)
{
    using namespace managed;
    // This wrapper has neither a null value nor an Equals of its own; to compare two of them,
    // compare the handles that GetHandle returns.
    d.Name(kPlayablesNamespace, "ScriptPlayableOutput", kCoreModuleAssembly);
    d.Field("m_Handle", &ScriptPlayableOutput::m_Handle, kFieldPrivate);
    d.Method<&ScriptPlayableOutput::GetHandle>("GetHandle", kVirtual);
}
MANAGED_CLASS_DEFINE(ScriptPlayableOutput)

void PlayableGraph::Describe(managed::ClassBuilder<PlayableGraph>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableGraph", kCoreModuleAssembly);
    // The same pointer and version pair as the other handles, but with no comparison or validity
    // members. An asset receives it by value in CreatePlayable.
    d.Field("m_Handle", &PlayableGraph::m_Handle, kFieldAssembly);
    d.Field("m_Version", &PlayableGraph::m_Version, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(PlayableGraph)

void FrameData::Describe(managed::ClassBuilder<FrameData>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "FrameData", kCoreModuleAssembly);
    // Order and types must follow the engine's record. With 8-byte pointers the offsets are 0, 8,
    // 16, 20, 24, 32, 36 and 40 for the fields up to m_Flags; m_Output then starts at 48 after
    // four bytes of padding, which makes 64 bytes in all. Inserting or reordering a field shifts
    // everything behind it.
    d.Field("m_FrameID", &FrameData::m_FrameID, kFieldAssembly);
    d.Field("m_DeltaTime", &FrameData::m_DeltaTime, kFieldAssembly);
    d.Field("m_Weight", &FrameData::m_Weight, kFieldAssembly);
    d.Field("m_EffectiveWeight", &FrameData::m_EffectiveWeight, kFieldAssembly);
    d.Field("m_EffectiveParentDelay", &FrameData::m_EffectiveParentDelay, kFieldAssembly);
    d.Field("m_EffectiveParentSpeed", &FrameData::m_EffectiveParentSpeed, kFieldAssembly);
    d.Field("m_EffectiveSpeed", &FrameData::m_EffectiveSpeed, kFieldAssembly);
    d.Field("m_Flags", &FrameData::m_Flags, kFieldAssembly);
    d.Field("m_Output", &FrameData::m_Output, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(FrameData)

// ---- PlayableBinding ----

managed::Ref<managed::Array<PlayableBinding>> PlayableBinding::get_None()
{
    // Hands out the one shared array, not a fresh one per call. Having no elements, it offers a
    // caller nothing to overwrite.
    return managed::GetStatics<PlayableBindingStatics>()->None;
}

double PlayableBinding::get_DefaultDuration()
{
    return managed::GetStatics<PlayableBindingStatics>()->DefaultDuration;
}

void PlayableBinding::Describe(managed::ClassBuilder<PlayableBinding>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableBinding", kCoreModuleAssembly);
    // Only statics are described, as the struct has no instance fields. They are public and
    // init-only, so scripts may read them but are not meant to assign them.
    d.StaticField("None", &PlayableBindingStatics::None, kFieldPublic | kFieldInitOnly);
    d.StaticField("DefaultDuration", &PlayableBindingStatics::DefaultDuration, kFieldPublic | kFieldInitOnly);
}
MANAGED_CLASS_DEFINE(PlayableBinding)

void PlayableBindingStatics::Describe(managed::ClassBuilder<PlayableBindingStatics>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableBinding/Statics", kCoreModuleAssembly);
    d.Field("None", &PlayableBindingStatics::None, kFieldPublic | kFieldStatic);
    d.Field("DefaultDuration", &PlayableBindingStatics::DefaultDuration, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PlayableBindingStatics)

void PlayableBindingStatics::Initialize()
{
    // An empty array instead of null, so code that walks an asset's outputs runs zero times and
    // needs no null test.
    None = managed::NewArray<PlayableBinding>(0);
    // The member is 0.0 until this runs. Infinity compares greater than every finite time, so a
    // duration left at the default never counts as reached.
    DefaultDuration = std::numeric_limits<double>::infinity();
}

// ---- Interfaces ----

void IPlayableBehaviour::Describe(managed::ClassBuilder<IPlayableBehaviour>& d)
{
    // Lists the eight callbacks of the interface. PrepareData and OnBehaviourDelay are not among
    // them: PlayableBehaviour introduces those two itself.
    d.Name(kPlayablesNamespace, "IPlayableBehaviour", kCoreModuleAssembly);
    d.Method<&IPlayableBehaviour::OnGraphStart>("OnGraphStart", kAbstract).Params({"playable"});
    d.Method<&IPlayableBehaviour::OnGraphStop>("OnGraphStop", kAbstract).Params({"playable"});
    d.Method<&IPlayableBehaviour::OnPlayableCreate>("OnPlayableCreate", kAbstract).Params({"playable"});
    d.Method<&IPlayableBehaviour::OnPlayableDestroy>("OnPlayableDestroy", kAbstract).Params({"playable"});
    d.Method<&IPlayableBehaviour::OnBehaviourPlay>("OnBehaviourPlay", kAbstract).Params({"playable", "info"});
    d.Method<&IPlayableBehaviour::OnBehaviourPause>("OnBehaviourPause", kAbstract).Params({"playable", "info"});
    d.Method<&IPlayableBehaviour::PrepareFrame>("PrepareFrame", kAbstract).Params({"playable", "info"});
    d.Method<&IPlayableBehaviour::ProcessFrame>("ProcessFrame", kAbstract).Params({"playable", "info", "playerData"});
}
MANAGED_CLASS_DEFINE(IPlayableBehaviour)

void INotificationReceiver::Describe(managed::ClassBuilder<INotificationReceiver>& d)
{
    // No methods to describe; the name is all that a lookup of this interface needs.
    d.Name(kPlayablesNamespace, "INotificationReceiver", kCoreModuleAssembly);
}
MANAGED_CLASS_DEFINE(INotificationReceiver)

// ---- PlayableBehaviour ----

managed::Ref<managed::Object> PlayableBehaviour::Clone()
{
    // The static type of the result is Object, so a caller casts it back to the behaviour class.
    // Since references are shared, changing an object held by the copy also changes what the
    // original sees.
    return managed::MemberwiseClone(this);
}

void PlayableBehaviour::Describe(managed::ClassBuilder<PlayableBehaviour>& d)
{
    // Naming the interface here is separate from the C++ inheritance in the class declaration; the
    // runtime learns of it through this call. The method names below have to stay as spelled,
    // because the engine finds a behaviour's methods by name.
    d.Name(kPlayablesNamespace, "PlayableBehaviour", kCoreModuleAssembly).Implements<IPlayableBehaviour>();
    d.Method<&PlayableBehaviour::PrepareData>("PrepareData", kVirtual).Params({"playable", "info"});
    d.Method<&PlayableBehaviour::PrepareFrame>("PrepareFrame", kVirtual).Params({"playable", "info"});
    d.Method<&PlayableBehaviour::ProcessFrame>("ProcessFrame", kVirtual).Params({"playable", "info", "playerData"});
    d.Method<&PlayableBehaviour::OnPlayableCreate>("OnPlayableCreate", kVirtual).Params({"playable"});
    d.Method<&PlayableBehaviour::OnPlayableDestroy>("OnPlayableDestroy", kVirtual).Params({"playable"});
    d.Method<&PlayableBehaviour::OnBehaviourDelay>("OnBehaviourDelay", kVirtual).Params({"playable", "info"});
    d.Method<&PlayableBehaviour::OnBehaviourPlay>("OnBehaviourPlay", kVirtual).Params({"playable", "info"});
    d.Method<&PlayableBehaviour::OnBehaviourPause>("OnBehaviourPause", kVirtual).Params({"playable", "info"});
    d.Method<&PlayableBehaviour::OnGraphStart>("OnGraphStart", kVirtual).Params({"playable"});
    d.Method<&PlayableBehaviour::OnGraphStop>("OnGraphStop", kVirtual).Params({"playable"});
    d.Method<&PlayableBehaviour::Clone>("Clone", kVirtual);
}
MANAGED_CLASS_DEFINE(PlayableBehaviour)

// ---- PlayableAsset ----

Playable PlayableAsset::CreatePlayable(PlayableGraph, GameObject*)
{
    return Playable::get_Null();
}

double PlayableAsset::get_duration()
{
    // Goes through the statics of PlayableBinding, so an asset class that does not override this
    // reports positive infinity.
    return PlayableBinding::get_DefaultDuration();
}

managed::Ref<managed::Array<PlayableBinding>> PlayableAsset::get_outputs()
{
    return PlayableBinding::get_None();
}

// The caller must pass the address of writable room for a whole Playable, 16 bytes. The store
// comes after the asset's method has returned, so nothing is written if that call does not
// complete.
void PlayableAsset::Internal_CreatePlayable(PlayableAsset* asset, PlayableGraph graph, GameObject* owner, intptr_t result)
{
    // The engine null test comes first, so CreatePlayable is not run on a shell whose native
    // object is gone; such an asset gives the null playable just as a null reference does.
    const Playable playable = Object::CompareBaseObjects(asset, nullptr) ? Playable::get_Null() : asset->CreatePlayable(graph, owner);
    *reinterpret_cast<Playable*>(result) = playable;
}

void PlayableAsset::Internal_GetPlayableAssetDuration(PlayableAsset* asset, intptr_t duration)
{
    // A plain reference test, unlike the one in Internal_CreatePlayable: a shell whose native
    // object is gone passes it and is asked for its duration. The virtual call below relies on the
    // raise not returning.
    if (asset == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    *reinterpret_cast<double*>(duration) = asset->get_duration();
}

void PlayableAsset::Describe(managed::ClassBuilder<PlayableAsset>& d)
{
    using namespace managed;
    d.Name(kPlayablesNamespace, "PlayableAsset", kCoreModuleAssembly).Flags(kTypeAbstract);
    // Described as abstract although the C++ base has a body. Scripts therefore see a method they
    // must implement, while a C++ call that reaches the base gets the null playable.
    d.Method<&PlayableAsset::CreatePlayable>("CreatePlayable", kAbstract).Params({"graph", "owner"});
    d.Property<&PlayableAsset::get_duration>("duration", kVirtual);
    d.Property<&PlayableAsset::get_outputs>("outputs", kVirtual);
    // The described parameter names differ from the C++ ones: `go` is owner and `ptr` is result.
    // Both statics have assembly visibility, not public, since the engine is their caller.
    d.Method<&PlayableAsset::Internal_CreatePlayable>("Internal_CreatePlayable", kMethodAssembly | kMethodStatic)
        .Params({"asset", "graph", "go", "ptr"});
    d.Method<&PlayableAsset::Internal_GetPlayableAssetDuration>("Internal_GetPlayableAssetDuration", kMethodAssembly | kMethodStatic)
        .Params({"asset", "ptrToDouble"});
}
MANAGED_CLASS_DEFINE(PlayableAsset)
} // namespace VeltoEngine::Playables

namespace VeltoEngine::Experimental::Playables
{
namespace
{
constexpr const char* kExperimentalPlayablesNamespace = "VeltoEngine.Experimental.Playables";

// Works for any T that has m_Handle, GetHandle and Equals, as the structs made by
// VELTO_HANDLE_PLAYABLE do; a type lacking one of them fails to compile. For CameraPlayable,
// &T::m_Handle becomes &CameraPlayable::m_Handle.
template <class T> void DescribeHandlePlayable(managed::ClassBuilder<T>& d, const char* name)
{
    using namespace managed;
    d.Name(kExperimentalPlayablesNamespace, name, kCoreModuleAssembly);
    d.Field("m_Handle", &T::m_Handle, kFieldPrivate);
    // The `template` keyword is required because the type of d depends on T; without it the `<`
    // would be parsed as less-than. Here GetHandle is described as public only, not virtual as in
    // Playable.
    d.template Method<&T::GetHandle>("GetHandle", kMethodPublic);
    d.template Method<&T::Equals>("Equals", kMethodPublic).Params({"other"});
}
} // namespace

void CameraPlayable::Describe(managed::ClassBuilder<CameraPlayable>& d)
{
    // The type comes from d, but the name is passed as text and has to be kept in step with the
    // struct by hand.
    DescribeHandlePlayable(d, "CameraPlayable");
}
MANAGED_CLASS_DEFINE(CameraPlayable)

void MaterialEffectPlayable::Describe(managed::ClassBuilder<MaterialEffectPlayable>& d)
{
    DescribeHandlePlayable(d, "MaterialEffectPlayable");
}
MANAGED_CLASS_DEFINE(MaterialEffectPlayable)

void TextureMixerPlayable::Describe(managed::ClassBuilder<TextureMixerPlayable>& d)
{
    DescribeHandlePlayable(d, "TextureMixerPlayable");
}
MANAGED_CLASS_DEFINE(TextureMixerPlayable)

void TexturePlayableOutput::Describe(managed::ClassBuilder<TexturePlayableOutput>& d)
{
    using namespace managed;
    // Written out in full because the shared template needs an Equals, which this struct does not
    // have. Its handle is also of the output kind, not a PlayableHandle.
    d.Name(kExperimentalPlayablesNamespace, "TexturePlayableOutput", kCoreModuleAssembly);
    d.Field("m_Handle", &TexturePlayableOutput::m_Handle, kFieldPrivate);
    d.Method<&TexturePlayableOutput::GetHandle>("GetHandle", kMethodPublic);
}
MANAGED_CLASS_DEFINE(TexturePlayableOutput)
} // namespace VeltoEngine::Experimental::Playables
