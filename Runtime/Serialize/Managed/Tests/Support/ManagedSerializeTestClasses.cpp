/*
 * Describes the classes that the managed serialization tests work on, and sets up the process they
 * run in. Each Describe gives a C++ struct its managed name, assembly, fields and attributes; the
 * Register functions then add the classes to four assemblies. EnsureManagedSerializeEnvironment
 * loads those assemblies, registers the native object model, starts scripting and installs the
 * executors and script queries, once per process. The rest is support for single tests: a native
 * host for a script instance, seed files for fuzzing, a map from class to script, and script
 * caches to build command lists in.
 */
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"

#include <cstring>
#include <map>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace mstest
{
namespace
{
// Each assembly name is used twice: in the Name call of its classes and in the LoadAssembly call
// that registers them. A class has to name the assembly whose Register function lists it.
constexpr const char* kCoreModule = "VeltoEngine.CoreModule.dll";
constexpr const char* kTestsModule = "VeltoEngine.TestsModule.dll";
constexpr const char* kScriptAssembly = "Assembly-CSharp.dll";
// Holds earlier layouts of some script classes. Being a separate assembly, it can contain a second
// Game.ConvertSubject beside the current one.
constexpr const char* kOldAssembly = "OldLayouts.dll";
constexpr uint32_t kPublic = managed::kFieldPublic;
constexpr uint32_t kPrivate = managed::kFieldPrivate;
} // namespace

void EngineObject::Describe(managed::ClassBuilder<EngineObject>& d)
{
    d.Name("VeltoEngine", "Object", kCoreModule);
    d.Field("m_CachedPtr", &EngineObject::m_CachedPtr, kPrivate);
    // Public on purpose. The field filter test expects it to be missing from a script's list, and
    // as visibility cannot be the reason, the engine base class must be.
    d.Field("m_EngineField", &EngineObject::m_EngineField, kPublic);
}
MANAGED_CLASS_DEFINE(EngineObject)

void EngineComponent::Describe(managed::ClassBuilder<EngineComponent>& d)
{
    d.Name("VeltoEngine", "Component", kCoreModule);
}
MANAGED_CLASS_DEFINE(EngineComponent)

void EngineBehaviour::Describe(managed::ClassBuilder<EngineBehaviour>& d)
{
    d.Name("VeltoEngine", "Behaviour", kCoreModule);
}
MANAGED_CLASS_DEFINE(EngineBehaviour)

void EngineMonoBehaviour::Describe(managed::ClassBuilder<EngineMonoBehaviour>& d)
{
    d.Name("VeltoEngine", "MonoBehaviour", kCoreModule);
}
MANAGED_CLASS_DEFINE(EngineMonoBehaviour)

void EngineScriptableObject::Describe(managed::ClassBuilder<EngineScriptableObject>& d)
{
    // Has no fields, so a list built for this class itself comes out empty.
    d.Name("VeltoEngine", "ScriptableObject", kCoreModule);
}
MANAGED_CLASS_DEFINE(EngineScriptableObject)

void EngineTestAsset::Describe(managed::ClassBuilder<EngineTestAsset>& d)
{
    d.Name("VeltoEngine", "TestAsset", kTestsModule);
}
MANAGED_CLASS_DEFINE(EngineTestAsset)

void EngineComponentLike::Describe(managed::ClassBuilder<EngineComponentLike>& d)
{
    // The managed name differs from the C++ one: a lookup by name has to ask for
    // TestComponentLike.
    d.Name("VeltoEngine", "TestComponentLike", kTestsModule);
}
MANAGED_CLASS_DEFINE(EngineComponentLike)

void Vector3::Describe(managed::ClassBuilder<Vector3>& d)
{
    d.Name("VeltoEngine", "Vector3", kCoreModule);
    d.Field("x", &Vector3::x, kPublic);
    d.Field("y", &Vector3::y, kPublic);
    d.Field("z", &Vector3::z, kPublic);
}
MANAGED_CLASS_DEFINE(Vector3)

void Vector3Int::Describe(managed::ClassBuilder<Vector3Int>& d)
{
    d.Name("VeltoEngine", "Vector3Int", kCoreModule);
    // The string is the name that the runtime and the command lists see, and the member pointer
    // says where the value lies. The two need not agree: the C++ member x is known as m_X here, so
    // a lookup for "x" would not find it.
    d.Field("m_X", &Vector3Int::x, kPrivate);
    d.Field("m_Y", &Vector3Int::y, kPrivate);
    d.Field("m_Z", &Vector3Int::z, kPrivate);
}
MANAGED_CLASS_DEFINE(Vector3Int)

void Vector2::Describe(managed::ClassBuilder<Vector2>& d)
{
    d.Name("VeltoEngine", "Vector2", kCoreModule);
    d.Field("x", &Vector2::x, kPublic);
    d.Field("y", &Vector2::y, kPublic);
}
MANAGED_CLASS_DEFINE(Vector2)

void Vector2Int::Describe(managed::ClassBuilder<Vector2Int>& d)
{
    d.Name("VeltoEngine", "Vector2Int", kCoreModule);
    d.Field("m_X", &Vector2Int::x, kPrivate);
    d.Field("m_Y", &Vector2Int::y, kPrivate);
}
MANAGED_CLASS_DEFINE(Vector2Int)

void Vector4::Describe(managed::ClassBuilder<Vector4>& d)
{
    d.Name("VeltoEngine", "Vector4", kCoreModule);
    d.Field("x", &Vector4::x, kPublic);
    d.Field("y", &Vector4::y, kPublic);
    d.Field("z", &Vector4::z, kPublic);
    d.Field("w", &Vector4::w, kPublic);
}
MANAGED_CLASS_DEFINE(Vector4)

void Quaternion::Describe(managed::ClassBuilder<Quaternion>& d)
{
    d.Name("VeltoEngine", "Quaternion", kCoreModule);
    d.Field("x", &Quaternion::x, kPublic);
    d.Field("y", &Quaternion::y, kPublic);
    d.Field("z", &Quaternion::z, kPublic);
    d.Field("w", &Quaternion::w, kPublic);
}
MANAGED_CLASS_DEFINE(Quaternion)

void Color::Describe(managed::ClassBuilder<Color>& d)
{
    d.Name("VeltoEngine", "Color", kCoreModule);
    d.Field("r", &Color::r, kPublic);
    d.Field("g", &Color::g, kPublic);
    d.Field("b", &Color::b, kPublic);
    d.Field("a", &Color::a, kPublic);
}
MANAGED_CLASS_DEFINE(Color)

void Color32::Describe(managed::ClassBuilder<Color32>& d)
{
    d.Name("VeltoEngine", "Color32", kCoreModule);
    d.Field("r", &Color32::r, kPublic);
    d.Field("g", &Color32::g, kPublic);
    d.Field("b", &Color32::b, kPublic);
    d.Field("a", &Color32::a, kPublic);
}
MANAGED_CLASS_DEFINE(Color32)

void Bounds::Describe(managed::ClassBuilder<Bounds>& d)
{
    d.Name("VeltoEngine", "Bounds", kCoreModule);
    d.Field("m_Center", &Bounds::center, kPrivate);
    d.Field("m_Extents", &Bounds::extents, kPrivate);
}
MANAGED_CLASS_DEFINE(Bounds)

void BoundsInt::Describe(managed::ClassBuilder<BoundsInt>& d)
{
    d.Name("VeltoEngine", "BoundsInt", kCoreModule);
    d.Field("m_Position", &BoundsInt::position, kPrivate);
    d.Field("m_Size", &BoundsInt::size, kPrivate);
}
MANAGED_CLASS_DEFINE(BoundsInt)

void Rect::Describe(managed::ClassBuilder<Rect>& d)
{
    d.Name("VeltoEngine", "Rect", kCoreModule);
    // The position fields are called m_XMin and m_YMin on the managed side, though the C++ members
    // are plain x and y. RectInt follows the same scheme.
    d.Field("m_XMin", &Rect::x, kPrivate);
    d.Field("m_YMin", &Rect::y, kPrivate);
    d.Field("m_Width", &Rect::width, kPrivate);
    d.Field("m_Height", &Rect::height, kPrivate);
}
MANAGED_CLASS_DEFINE(Rect)

void RectInt::Describe(managed::ClassBuilder<RectInt>& d)
{
    d.Name("VeltoEngine", "RectInt", kCoreModule);
    d.Field("m_XMin", &RectInt::x, kPrivate);
    d.Field("m_YMin", &RectInt::y, kPrivate);
    d.Field("m_Width", &RectInt::width, kPrivate);
    d.Field("m_Height", &RectInt::height, kPrivate);
}
MANAGED_CLASS_DEFINE(RectInt)

void Matrix4x4::Describe(managed::ClassBuilder<Matrix4x4>& d)
{
    d.Name("VeltoEngine", "Matrix4x4", kCoreModule);
    // The elements go column by column: the first digit steps fastest, so m10 comes second and m01
    // fifth.
    d.Field("m00", &Matrix4x4::m00, kPublic);
    d.Field("m10", &Matrix4x4::m10, kPublic);
    d.Field("m20", &Matrix4x4::m20, kPublic);
    d.Field("m30", &Matrix4x4::m30, kPublic);
    d.Field("m01", &Matrix4x4::m01, kPublic);
    d.Field("m11", &Matrix4x4::m11, kPublic);
    d.Field("m21", &Matrix4x4::m21, kPublic);
    d.Field("m31", &Matrix4x4::m31, kPublic);
    d.Field("m02", &Matrix4x4::m02, kPublic);
    d.Field("m12", &Matrix4x4::m12, kPublic);
    d.Field("m22", &Matrix4x4::m22, kPublic);
    d.Field("m32", &Matrix4x4::m32, kPublic);
    d.Field("m03", &Matrix4x4::m03, kPublic);
    d.Field("m13", &Matrix4x4::m13, kPublic);
    d.Field("m23", &Matrix4x4::m23, kPublic);
    d.Field("m33", &Matrix4x4::m33, kPublic);
}
MANAGED_CLASS_DEFINE(Matrix4x4)

void LayerMask::Describe(managed::ClassBuilder<LayerMask>& d)
{
    d.Name("VeltoEngine", "LayerMask", kCoreModule);
    d.Field("m_Mask", &LayerMask::m_Mask, kPrivate);
}
MANAGED_CLASS_DEFINE(LayerMask)

void PropertyName::Describe(managed::ClassBuilder<PropertyName>& d)
{
    d.Name("VeltoEngine", "PropertyName", kCoreModule);
    d.Field("id", &PropertyName::id, kPrivate);
}
MANAGED_CLASS_DEFINE(PropertyName)

void CurveWrapper::Describe(managed::ClassBuilder<CurveWrapper>& d)
{
    d.Name("VeltoEngine", "AnimationCurve", kCoreModule).Flags(managed::kTypeSealed);
    // m_Ptr leads to a native curve and not to a managed object, hence NativeField in place of
    // Field. The seed code below calls the curve's own methods through it. Gradient and RectOffset
    // wrap their native objects in the same way.
    d.NativeField("m_Ptr", &CurveWrapper::m_Ptr, managed::kFieldAssembly);
}
MANAGED_CLASS_DEFINE(CurveWrapper)

void GradientWrapper::Describe(managed::ClassBuilder<GradientWrapper>& d)
{
    d.Name("VeltoEngine", "Gradient", kCoreModule).Flags(managed::kTypeSealed);
    d.NativeField("m_Ptr", &GradientWrapper::m_Ptr, managed::kFieldAssembly);
}
MANAGED_CLASS_DEFINE(GradientWrapper)

void RectOffsetWrapper::Describe(managed::ClassBuilder<RectOffsetWrapper>& d)
{
    d.Name("VeltoEngine", "RectOffset", kCoreModule).Flags(managed::kTypeSealed);
    // The executors' RectOffset row has to resolve to this class, so the namespace, name and
    // module given here must keep matching what the class lookup asks for.
    d.NativeField("m_Ptr", &RectOffsetWrapper::m_Ptr, managed::kFieldAssembly);
}
MANAGED_CLASS_DEFINE(RectOffsetWrapper)

// ---- Script classes ----

void FilterStatics::Describe(managed::ClassBuilder<FilterStatics>& d)
{
    // Holds the storage for FilterSubject's static field, which FilterSubject then lists through
    // StaticField. The field appears in both descriptions, and the filter test looks for it under
    // FilterSubject.
    d.Name("Game", "FilterSubject/Statics", kScriptAssembly);
    d.Field("s_Count", &FilterStatics::s_Count, kPublic | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(FilterStatics)

void FilterSubject::Describe(managed::ClassBuilder<FilterSubject>& d)
{
    // Every field but the last two breaks one rule of the field filter. The rejected ones are
    // public apart from hidden, so that each is turned down for its own reason and not for its
    // visibility. A new field here also has to go into the filter test, which compares the full
    // list.
    d.Name("Game", "FilterSubject", kScriptAssembly);
    d.StaticField("s_Count", &FilterStatics::s_Count, kPublic);
    d.Field("readOnly", &FilterSubject::readOnly, kPublic | managed::kFieldInitOnly);
    d.Field("notSerialized", &FilterSubject::notSerialized, kPublic | managed::kFieldNotSerialized);
    d.Field("dictionary", &FilterSubject::dictionary, kPublic);
    d.Field("callback", &FilterSubject::callback, kPublic);
    // The dot can exist in the managed name alone, since a C++ identifier cannot contain one; the
    // member is called weird.
    d.Field("Weird.Name", &FilterSubject::weird, kPublic);
    d.Field("hidden", &FilterSubject::hidden, kPrivate);
    // Carries the same private flag as hidden, so the SerializeField attribute is all that gets
    // this one listed.
    d.Field("kept", &FilterSubject::kept, kPrivate).SerializeField();
    d.Field("visible", &FilterSubject::visible, kPublic);
}
MANAGED_CLASS_DEFINE(FilterSubject)

void PrivateVariables::Describe(managed::ClassBuilder<PrivateVariables>& d)
{
    // The attribute stands on the class, so hidden is listed without any mark of its own. The same
    // private field in FilterSubject is not.
    d.Name("Game", "PrivateVariables", kScriptAssembly).Attribute<managed::SerializePrivateVariablesAttribute>();
    d.Field("hidden", &PrivateVariables::hidden, kPrivate);
}
MANAGED_CLASS_DEFINE(PrivateVariables)

void EmptyBehaviour::Describe(managed::ClassBuilder<EmptyBehaviour>& d)
{
    d.Name("Game", "EmptyBehaviour", kScriptAssembly);
}
MANAGED_CLASS_DEFINE(EmptyBehaviour)

void CallbackFields::Describe(managed::ClassBuilder<CallbackFields>& d)
{
    d.Name("Game", "CallbackFields", kScriptAssembly);
    // The callback tests expect this field ahead of derivedValue, with the two callbacks around
    // both.
    d.Field("baseValue", &CallbackFields::baseValue, kPublic);
}
MANAGED_CLASS_DEFINE(CallbackFields)

void CallbackBase::OnBeforeSerialize()
{
    // Counted before the throw, so a test can see that the callback was reached even when it
    // fails.
    ++s_Before;
    // The switch is static and covers both callbacks of all instances. A test that turns it on has
    // to turn it off again, or later tests throw as well.
    if (s_Throw)
        managed::RaiseInvalidOperationException("before serialize failed");
}

void CallbackBase::OnAfterDeserialize()
{
    ++s_After;
    if (s_Throw)
        managed::RaiseInvalidOperationException("after deserialize failed");
}

void CallbackBase::Describe(managed::ClassBuilder<CallbackBase>& d)
{
    // The interface is declared here and not repeated by CallbackDerived, whose list must still
    // contain one OnBeforeSerialize and one OnAfterDeserialize. The methods are described under
    // the names that the commands report.
    d.Name("Game", "CallbackBase", kScriptAssembly).Implements<managed::ISerializationCallbackReceiver>();
    d.Method<&CallbackBase::OnBeforeSerialize>("OnBeforeSerialize", managed::kMethodPublic | managed::kMethodVirtual);
    d.Method<&CallbackBase::OnAfterDeserialize>("OnAfterDeserialize", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(CallbackBase)

void CallbackDerived::Describe(managed::ClassBuilder<CallbackDerived>& d)
{
    d.Name("Game", "CallbackDerived", kScriptAssembly);
    d.Field("derivedValue", &CallbackDerived::derivedValue, kPublic);
}
MANAGED_CLASS_DEFINE(CallbackDerived)

void SelfNode::Describe(managed::ClassBuilder<SelfNode>& d)
{
    d.Name("Game", "SelfNode", kScriptAssembly).Serializable();
    // A field of the class's own type. The list for SelfHolder leaves it out and keeps value, so
    // this direct cycle ends at once without reaching the depth limit.
    d.Field("next", &SelfNode::next, kPublic);
    d.Field("value", &SelfNode::value, kPublic);
}
MANAGED_CLASS_DEFINE(SelfNode)

void SelfHolder::Describe(managed::ClassBuilder<SelfHolder>& d)
{
    d.Name("Game", "SelfHolder", kScriptAssembly);
    d.Field("node", &SelfHolder::node, kPublic);
}
MANAGED_CLASS_DEFINE(SelfHolder)

void ChainA::Describe(managed::ClassBuilder<ChainA>& d)
{
    // ChainA and ChainB lead to each other through next, so neither has a field of its own type.
    // The rule that ends SelfNode's cycle does not apply, and it takes the depth limit to stop
    // this one. The limit's warning spells out these class and field names, so renaming one
    // changes the expected text.
    d.Name("Game", "ChainA", kScriptAssembly).Serializable();
    d.Field("value", &ChainA::value, kPublic);
    d.Field("next", &ChainA::next, kPublic);
}
MANAGED_CLASS_DEFINE(ChainA)

void ChainB::Describe(managed::ClassBuilder<ChainB>& d)
{
    d.Name("Game", "ChainB", kScriptAssembly).Serializable();
    d.Field("value", &ChainB::value, kPublic);
    d.Field("next", &ChainB::next, kPublic);
}
MANAGED_CLASS_DEFINE(ChainB)

void ChainHolder::Describe(managed::ClassBuilder<ChainHolder>& d)
{
    d.Name("Game", "ChainHolder", kScriptAssembly);
    d.Field("chain", &ChainHolder::chain, kPublic);
}
MANAGED_CLASS_DEFINE(ChainHolder)

void Deep0::Describe(managed::ClassBuilder<Deep0>& d)
{
    // The bottom of a chain of structs. Deep1 to Deep9, generated by the macro below, each hold
    // the next lower level in inner and nothing else. That makes the chain deeper than the limit
    // for classes, yet the whole of it must be listed without a warning.
    d.Name("Game", "Deep0", kScriptAssembly).Serializable();
    d.Field("value", &Deep0::value, kPublic);
}
MANAGED_CLASS_DEFINE(Deep0)

#define MSTEST_DESCRIBE_DEEP(N)                                                                                                            \
    void Deep##N::Describe(managed::ClassBuilder<Deep##N>& d)                                                                              \
    {                                                                                                                                      \
        d.Name("Game", "Deep" #N, kScriptAssembly).Serializable();                                                                         \
        d.Field("inner", &Deep##N::inner, kPublic);                                                                                        \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Deep##N)
MSTEST_DESCRIBE_DEEP(1)
MSTEST_DESCRIBE_DEEP(2)
MSTEST_DESCRIBE_DEEP(3)
MSTEST_DESCRIBE_DEEP(4)
MSTEST_DESCRIBE_DEEP(5)
MSTEST_DESCRIBE_DEEP(6)
MSTEST_DESCRIBE_DEEP(7)
MSTEST_DESCRIBE_DEEP(8)
MSTEST_DESCRIBE_DEEP(9)
#undef MSTEST_DESCRIBE_DEEP

void DeepStructHolder::Describe(managed::ClassBuilder<DeepStructHolder>& d)
{
    d.Name("Game", "DeepStructHolder", kScriptAssembly);
    d.Field("deep", &DeepStructHolder::deep, kPublic);
}
MANAGED_CLASS_DEFINE(DeepStructHolder)

void EnumHolder::Describe(managed::ClassBuilder<EnumHolder>& d)
{
    d.Name("Game", "EnumHolder", kScriptAssembly);
    // The refused field is described first, so the build has to carry on past it to reach narrow.
    d.Field("wide", &EnumHolder::wide, kPublic);
    d.Field("narrow", &EnumHolder::narrow, kPublic);
}
MANAGED_CLASS_DEFINE(EnumHolder)

void NestedStruct::Describe(managed::ClassBuilder<NestedStruct>& d)
{
    d.Name("Game", "NestedStruct", kScriptAssembly).Serializable();
    d.Field("a", &NestedStruct::a, kPublic);
    d.Field("name", &NestedStruct::name, kPublic);
    d.Field("position", &NestedStruct::position, kPublic);
}
MANAGED_CLASS_DEFINE(NestedStruct)

void NestedClass::Describe(managed::ClassBuilder<NestedClass>& d)
{
    d.Name("Game", "NestedClass", kScriptAssembly).Serializable();
    d.Field("weight", &NestedClass::weight, kPublic);
    d.Field("inner", &NestedClass::inner, kPublic);
    d.Field("values", &NestedClass::values, kPublic);
}
MANAGED_CLASS_DEFINE(NestedClass)

void FloatBuffer4::Describe(managed::ClassBuilder<FloatBuffer4>& d)
{
    // Follows the C# naming scheme for the hidden struct behind a fixed-size buffer: the holder,
    // then the field name in angle brackets. Renaming buffer in FixedHolder means changing this
    // string too.
    d.Name("Game", "FixedHolder/<buffer>e__FixedBuffer", kScriptAssembly);
    d.FixedElementField(&FloatBuffer4::elements);
}
MANAGED_CLASS_DEFINE(FloatBuffer4)

void FixedHolder::Describe(managed::ClassBuilder<FixedHolder>& d)
{
    d.Name("Game", "FixedHolder", kScriptAssembly).Serializable();
    // The attribute marks the field as a fixed-size buffer; without it, the field would be
    // described like any other struct.
    d.Field("buffer", &FixedHolder::buffer, kPublic).Attribute<managed::FixedBufferAttribute>();
}
MANAGED_CLASS_DEFINE(FixedHolder)

void PlainStruct::Describe(managed::ClassBuilder<PlainStruct>& d)
{
    // Holds no references. RemapSubject uses it to show that such structs vanish from a
    // references-only list.
    d.Name("Game", "PlainStruct", kScriptAssembly).Serializable();
    d.Field("a", &PlainStruct::a, kPublic);
    d.Field("b", &PlainStruct::b, kPublic);
}
MANAGED_CLASS_DEFINE(PlainStruct)

void ReferenceHolder::Describe(managed::ClassBuilder<ReferenceHolder>& d)
{
    d.Name("Game", "ReferenceHolder", kScriptAssembly).Serializable();
    // A plain number beside a reference, so that a references-only list has something to leave out
    // inside a struct that it keeps.
    d.Field("count", &ReferenceHolder::count, kPublic);
    d.Field("asset", &ReferenceHolder::asset, kPublic);
}
MANAGED_CLASS_DEFINE(ReferenceHolder)

void RemapSubject::Describe(managed::ClassBuilder<RemapSubject>& d)
{
    d.Name("Game", "RemapSubject", kScriptAssembly);
    // Just holder contains a reference. The others cover the ways to have none: a struct, a
    // collection of such structs and a number. A references-only list is expected to read
    // "holder", "asset".
    d.Field("plain", &RemapSubject::plain, kPublic);
    d.Field("plains", &RemapSubject::plains, kPublic);
    d.Field("holder", &RemapSubject::holder, kPublic);
    d.Field("number", &RemapSubject::number, kPublic);
}
MANAGED_CLASS_DEFINE(RemapSubject)

void AllRows::Describe(managed::ClassBuilder<AllRows>& d)
{
    d.Name("Game", "AllRows", kScriptAssembly);
// Each entry of MSTEST_ROWS becomes three fields: one named X gives sX, aX and lX. AllRows must
// declare all three members, or the member pointers do not compile, so a new row has to be matched
// in both places.
#define MSTEST_ROW_DESCRIBE(Type, Name)                                                                                                    \
    d.Field("s" #Name, &AllRows::s##Name, kPublic);                                                                                        \
    d.Field("a" #Name, &AllRows::a##Name, kPublic);                                                                                        \
    d.Field("l" #Name, &AllRows::l##Name, kPublic);
    MSTEST_ROWS(MSTEST_ROW_DESCRIBE)
#undef MSTEST_ROW_DESCRIBE
    d.Field("nestedStruct", &AllRows::nestedStruct, kPublic);
    // From here on come the shapes that MSTEST_ROWS does not generate: nested classes and structs,
    // collections of them, a fixed buffer and asset references.
    d.Field("nestedClass", &AllRows::nestedClass, kPublic);
    d.Field("nestedClasses", &AllRows::nestedClasses, kPublic);
    d.Field("nestedStructs", &AllRows::nestedStructs, kPublic);
    d.Field("nestedList", &AllRows::nestedList, kPublic);
    d.Field("fixed", &AllRows::fixed, kPublic);
    d.Field("asset", &AllRows::asset, kPublic);
    d.Field("assets", &AllRows::assets, kPublic);
}
MANAGED_CLASS_DEFINE(AllRows)

void BoolInt::Describe(managed::ClassBuilder<BoolInt>& d)
{
    d.Name("Game", "BoolInt", kScriptAssembly);
    // These two fields are the whole of the expected list in the cache test, which also searches
    // the log for this class's name.
    d.Field("flag", &BoolInt::flag, kPublic);
    d.Field("value", &BoolInt::value, kPublic);
}
MANAGED_CLASS_DEFINE(BoolInt)

void IntArrayHolder::Describe(managed::ClassBuilder<IntArrayHolder>& d)
{
    d.Name("Game", "IntArrayHolder", kScriptAssembly);
    d.Field("values", &IntArrayHolder::values, kPublic);
}
MANAGED_CLASS_DEFINE(IntArrayHolder)

void ByteArrayHolder::Describe(managed::ClassBuilder<ByteArrayHolder>& d)
{
    d.Name("Game", "ByteArrayHolder", kScriptAssembly);
    d.Field("values", &ByteArrayHolder::values, kPublic);
}
MANAGED_CLASS_DEFINE(ByteArrayHolder)

void StringHolder::Describe(managed::ClassBuilder<StringHolder>& d)
{
    d.Name("Game", "StringHolder", kScriptAssembly);
    d.Field("text", &StringHolder::text, kPublic);
}
MANAGED_CLASS_DEFINE(StringHolder)

void ReferenceOnly::Describe(managed::ClassBuilder<ReferenceOnly>& d)
{
    d.Name("Game", "ReferenceOnly", kScriptAssembly);
    d.Field("asset", &ReferenceOnly::asset, kPublic);
}
MANAGED_CLASS_DEFINE(ReferenceOnly)

void ListHolder::Describe(managed::ClassBuilder<ListHolder>& d)
{
    d.Name("Game", "ListHolder", kScriptAssembly);
    d.Field("values", &ListHolder::values, kPublic);
}
MANAGED_CLASS_DEFINE(ListHolder)

void FixedOnly::Describe(managed::ClassBuilder<FixedOnly>& d)
{
    d.Name("Game", "FixedOnly", kScriptAssembly);
    d.Field("fixed", &FixedOnly::fixed, kPublic);
}
MANAGED_CLASS_DEFINE(FixedOnly)

void NestedHolder::Describe(managed::ClassBuilder<NestedHolder>& d)
{
    d.Name("Game", "NestedHolder", kScriptAssembly);
    d.Field("nested", &NestedHolder::nested, kPublic);
    d.Field("many", &NestedHolder::many, kPublic);
}
MANAGED_CLASS_DEFINE(NestedHolder)

void TreeSample::Describe(managed::ClassBuilder<TreeSample>& d)
{
    d.Name("Game", "TreeSample", kScriptAssembly);
    d.Field("a", &TreeSample::a, kPublic);
    d.Field("b", &TreeSample::b, kPublic);
    d.Field("c", &TreeSample::c, kPublic);
    d.Field("foo", &TreeSample::foo, kPublic);
    d.Field("mask", &TreeSample::mask, kPublic);
    d.Field("weights", &TreeSample::weights, kPublic);
    d.Field("nested", &TreeSample::nested, kPublic);
    d.Field("tint", &TreeSample::tint, kPublic);
    d.Field("area", &TreeSample::area, kPublic);
    d.Field("targets", &TreeSample::targets, kPublic);
    d.Field("bytes", &TreeSample::bytes, kPublic);
    d.Field("fixed", &TreeSample::fixed, kPublic);
}
MANAGED_CLASS_DEFINE(TreeSample)

void FuzzSubject::Describe(managed::ClassBuilder<FuzzSubject>& d)
{
    d.Name("Game", "FuzzSubject", kScriptAssembly);
    // The seed files written below are this class in serialized form. Adding, removing or
    // reordering fields changes the byte layout, after which older seeds no longer line up with
    // the fields.
    d.Field("name", &FuzzSubject::name, kPublic);
    d.Field("numbers", &FuzzSubject::numbers, kPublic);
    d.Field("weights", &FuzzSubject::weights, kPublic);
    d.Field("labels", &FuzzSubject::labels, kPublic);
    d.Field("children", &FuzzSubject::children, kPublic);
    d.Field("entries", &FuzzSubject::entries, kPublic);
    d.Field("fixed", &FuzzSubject::fixed, kPublic);
    d.Field("asset", &FuzzSubject::asset, kPublic);
    d.Field("assets", &FuzzSubject::assets, kPublic);
    d.Field("flag", &FuzzSubject::flag, kPublic);
    d.Field("curve", &FuzzSubject::curve, kPublic);
}
MANAGED_CLASS_DEFINE(FuzzSubject)

void BenchSubject::Describe(managed::ClassBuilder<BenchSubject>& d)
{
    d.Name("Game", "BenchSubject", kScriptAssembly);
    // Has the same six field names, in the same order, as old::BenchRenamed.
    d.Field("id", &BenchSubject::id, kPublic);
    d.Field("count", &BenchSubject::count, kPublic);
    d.Field("speed", &BenchSubject::speed, kPublic);
    d.Field("weight", &BenchSubject::weight, kPublic);
    d.Field("position", &BenchSubject::position, kPublic);
    d.Field("samples", &BenchSubject::samples, kPublic);
}
MANAGED_CLASS_DEFINE(BenchSubject)

// ---- Script references ----

void ScriptedBehaviour::Construct()
{
    // Belongs to the instance, so a value above one shows that the same object was constructed
    // twice.
    ++constructed;
    // Recorded inside the constructor, because that is the moment in question: it tells whether
    // the instance was already tied to its native object when the constructor ran. A look at
    // m_CachedPtr afterwards could not tell.
    sawNative = m_CachedPtr != nullptr;
    // Comes last, so both records above are made even when construction fails.
    if (s_Throw)
        managed::RaiseInvalidOperationException("constructor failed");
}

void ScriptedBehaviour::Describe(managed::ClassBuilder<ScriptedBehaviour>& d)
{
    d.Name("Game", "ScriptedBehaviour", kScriptAssembly);
    d.Field("value", &ScriptedBehaviour::value, kPublic);
    // ".ctor" is the name .NET gives to instance constructors, so the runtime finds Construct as
    // the class's constructor.
    d.Method<&ScriptedBehaviour::Construct>(".ctor");
}
MANAGED_CLASS_DEFINE(ScriptedBehaviour)

void NotAScript::Describe(managed::ClassBuilder<NotAScript>& d)
{
    d.Name("Game", "NotAScript", kScriptAssembly);
    d.Field("value", &NotAScript::value, kPublic);
}
MANAGED_CLASS_DEFINE(NotAScript)

void AbstractScript::Describe(managed::ClassBuilder<AbstractScript>& d)
{
    d.Name("Game", "AbstractScript", kScriptAssembly);
}
MANAGED_CLASS_DEFINE(AbstractScript)

void Uncreatable::Describe(managed::ClassBuilder<Uncreatable>& d)
{
    d.Name("Game", "Uncreatable", kScriptAssembly);
    d.Field("value", &Uncreatable::value, kPublic);
}
MANAGED_CLASS_DEFINE(Uncreatable)

// ---- Remapping ----

void RemapAll::Describe(managed::ClassBuilder<RemapAll>& d)
{
    d.Name("Game", "RemapAll", kScriptAssembly);
    d.Field("single", &RemapAll::single, kPublic);
    d.Field("many", &RemapAll::many, kPublic);
    d.Field("listed", &RemapAll::listed, kPublic);
    d.Field("holder", &RemapAll::holder, kPublic);
    d.Field("holders", &RemapAll::holders, kPublic);
    d.Field("other", &RemapAll::other, kPublic);
    d.Field("empty", &RemapAll::empty, kPublic);
    d.Field("number", &RemapAll::number, kPublic);
}
MANAGED_CLASS_DEFINE(RemapAll)

void CallbackWithReference::Describe(managed::ClassBuilder<CallbackWithReference>& d)
{
    d.Name("Game", "CallbackWithReference", kScriptAssembly);
    d.Field("asset", &CallbackWithReference::asset, kPublic);
}
MANAGED_CLASS_DEFINE(CallbackWithReference)

// ---- Converting reads ----

void ConvertSubject::Describe(managed::ClassBuilder<ConvertSubject>& d)
{
    d.Name("Game", "ConvertSubject", kScriptAssembly);
    // The field names and their order equal those of old::ConvertSubject. Data written from the
    // old class therefore finds every field by name, and any difference lies in the types of the
    // members.
    d.Field("number", &ConvertSubject::number, kPublic);
    d.Field("single", &ConvertSubject::single, kPublic);
    d.Field("wide", &ConvertSubject::wide, kPublic);
    d.Field("text", &ConvertSubject::text, kPublic);
    d.Field("position", &ConvertSubject::position, kPublic);
}
MANAGED_CLASS_DEFINE(ConvertSubject)

void ArraySubject::Describe(managed::ClassBuilder<ArraySubject>& d)
{
    d.Name("Game", "ArraySubject", kScriptAssembly);
    // The old layout has values and fixed alone. When old data is read, list, plain and nested
    // have no counterpart in it.
    d.Field("values", &ArraySubject::values, kPublic);
    d.Field("list", &ArraySubject::list, kPublic);
    d.Field("plain", &ArraySubject::plain, kPublic);
    d.Field("fixed", &ArraySubject::fixed, kPublic);
    d.Field("nested", &ArraySubject::nested, kPublic);
}
MANAGED_CLASS_DEFINE(ArraySubject)

void Renamed::Describe(managed::ClassBuilder<Renamed>& d)
{
    d.Name("Game", "Renamed", kScriptAssembly);
    // The attribute ties this field to the "target" of old::Renamed, so a value stored under the
    // former name can be found for m_Target. The string has to equal the old field name.
    d.Field("m_Target", &Renamed::m_Target, kPublic).FormerlySerializedAs("target");
}
MANAGED_CLASS_DEFINE(Renamed)

void Unrelated::Describe(managed::ClassBuilder<Unrelated>& d)
{
    d.Name("Game", "Unrelated", kScriptAssembly);
    // The counterpart to Renamed: the old class calls the field target here too, but with no
    // attribute nothing links the two names.
    d.Field("m_Target", &Unrelated::m_Target, kPublic);
}
MANAGED_CLASS_DEFINE(Unrelated)

void Persisted::Describe(managed::ClassBuilder<Persisted>& d)
{
    d.Name("Game", "Persisted", kScriptAssembly);
    // Three cases in one class: total replaces the old count through its former name, label is
    // unchanged, and the old removed field has no successor.
    d.Field("total", &Persisted::total, kPublic).FormerlySerializedAs("count");
    d.Field("label", &Persisted::label, kPublic);
}
MANAGED_CLASS_DEFINE(Persisted)

void BenchRenamed::Describe(managed::ClassBuilder<BenchRenamed>& d)
{
    d.Name("Game", "BenchRenamed", kScriptAssembly);
    d.Field("id", &BenchRenamed::id, kPublic);
    // One renamed field among five that keep their names, so a read of the old layout mixes direct
    // matches with one found through the former name.
    d.Field("amount", &BenchRenamed::amount, kPublic).FormerlySerializedAs("count");
    d.Field("speed", &BenchRenamed::speed, kPublic);
    d.Field("weight", &BenchRenamed::weight, kPublic);
    d.Field("position", &BenchRenamed::position, kPublic);
    d.Field("samples", &BenchRenamed::samples, kPublic);
}
MANAGED_CLASS_DEFINE(BenchRenamed)

void old::ConvertSubject::Describe(managed::ClassBuilder<old::ConvertSubject>& d)
{
    // Shares namespace and name with the current ConvertSubject; the assembly alone tells them
    // apart. A lookup that leaves out the assembly would be ambiguous, and the same goes for the
    // other old classes with a current namesake.
    d.Name("Game", "ConvertSubject", kOldAssembly);
    d.Field("number", &old::ConvertSubject::number, kPublic);
    d.Field("single", &old::ConvertSubject::single, kPublic);
    d.Field("wide", &old::ConvertSubject::wide, kPublic);
    d.Field("text", &old::ConvertSubject::text, kPublic);
    d.Field("position", &old::ConvertSubject::position, kPublic);
}
MANAGED_CLASS_DEFINE(old::ConvertSubject)

void old::ConvertSubjectWide::Describe(managed::ClassBuilder<old::ConvertSubjectWide>& d)
{
    d.Name("Game", "ConvertSubjectWide", kOldAssembly);
    // A further layout with nothing but number. Its name has no twin among the current script
    // classes, so a test has to pair it with one itself.
    d.Field("number", &old::ConvertSubjectWide::number, kPublic);
}
MANAGED_CLASS_DEFINE(old::ConvertSubjectWide)

void old::FixedHolder::Describe(managed::ClassBuilder<old::FixedHolder>& d)
{
    d.Name("Game", "FixedHolder", kOldAssembly).Serializable();
    // Described without the FixedBufferAttribute that the current FixedHolder carries, so the same
    // field name stands for an ordinary field in the old layout.
    d.Field("buffer", &old::FixedHolder::buffer, kPublic);
}
MANAGED_CLASS_DEFINE(old::FixedHolder)

void old::ArraySubject::Describe(managed::ClassBuilder<old::ArraySubject>& d)
{
    d.Name("Game", "ArraySubject", kOldAssembly);
    d.Field("values", &old::ArraySubject::values, kPublic);
    d.Field("fixed", &old::ArraySubject::fixed, kPublic);
}
MANAGED_CLASS_DEFINE(old::ArraySubject)

void old::Renamed::Describe(managed::ClassBuilder<old::Renamed>& d)
{
    d.Name("Game", "Renamed", kOldAssembly);
    // Must stay equal to the former name given on the current Renamed, or the test data no longer
    // matches it.
    d.Field("target", &old::Renamed::target, kPublic);
}
MANAGED_CLASS_DEFINE(old::Renamed)

void old::Unrelated::Describe(managed::ClassBuilder<old::Unrelated>& d)
{
    d.Name("Game", "Unrelated", kOldAssembly);
    d.Field("target", &old::Unrelated::target, kPublic);
}
MANAGED_CLASS_DEFINE(old::Unrelated)

void old::Persisted::Describe(managed::ClassBuilder<old::Persisted>& d)
{
    d.Name("Game", "Persisted", kOldAssembly);
    d.Field("count", &old::Persisted::count, kPublic);
    d.Field("label", &old::Persisted::label, kPublic);
    // Data written from this layout contains a field that the current Persisted has no place for,
    // so a reader has to get past it.
    d.Field("removed", &old::Persisted::removed, kPublic);
}
MANAGED_CLASS_DEFINE(old::Persisted)

void old::BenchRenamed::Describe(managed::ClassBuilder<old::BenchRenamed>& d)
{
    d.Name("Game", "BenchRenamed", kOldAssembly);
    d.Field("id", &old::BenchRenamed::id, kPublic);
    d.Field("count", &old::BenchRenamed::count, kPublic);
    d.Field("speed", &old::BenchRenamed::speed, kPublic);
    d.Field("weight", &old::BenchRenamed::weight, kPublic);
    d.Field("position", &old::BenchRenamed::position, kPublic);
    d.Field("samples", &old::BenchRenamed::samples, kPublic);
}
MANAGED_CLASS_DEFINE(old::BenchRenamed)

// ---- The host ----

bool TestHostManagedRef::HasNoInstance(const Object& host) const
{
    return !HasInstance(host);
}

bool TestHostManagedRef::HasInstance(const Object& host) const
{
    return static_cast<bool>(GetInstance(host));
}

ScriptingObjectRef TestHostManagedRef::GetInstance(const Object& host) const
{
    // The instance belongs to the host object, not to this reference, which is why each of these
    // methods takes the host. A handle that leads to no object gives an empty result, and
    // HasInstance and HasNoInstance are both derived from that.
    return GetScriptingObjectFromHandle(host.GetScriptingObjectHandle());
}

void TestHostManagedRef::SetInstance(Object& host, ScriptingObjectPtr instance)
{
    host.SetCachedScriptingObject(instance);
}

core::string TestHostManagedRef::GetScriptErrorText() const
{
    return GetScriptKindMessage(GetScriptKind(), GetScriptFullClassName());
}

void TestHostManagedRef::OnScriptUnchanged(Object&)
{
    // Just counts, so that a test can check whether and how often the notification came.
    ++unchangedCalls;
}

bool TestHostManagedRef::CanInstantiate(const MonoScript* script, ScriptingClass klass) const
{
    // With the flag set, the base class's check is skipped altogether, so a test can use a script
    // that would otherwise be turned down.
    return acceptEveryScript || ObjectStoredSerializableManagedRef::CanInstantiate(script, klass);
}

template <class TransferFunction> void ManagedRefTestHost::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference is transferred in two parts, told apart by the last argument, with m_Number in
    // between. This order is the layout of the stream: reader and writer share the function, so
    // moving a line changes both alike, but data written earlier no longer fits.
    m_Reference.Transfer(*this, transfer, true);
    TRANSFER(m_Number);
    m_Reference.Transfer(*this, transfer, false);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(ManagedRefTestHost)

namespace
{
void* ManagedRefTestHostInterface(Object* object)
{
    // The cast has to pass through the concrete class. Object and the interface are separate
    // bases, so the step down and up again lets the compiler adjust the address to the interface
    // part. Nothing is checked at run time: the object must be a ManagedRefTestHost.
    return static_cast<IManagedObjectHost*>(static_cast<ManagedRefTestHost*>(object));
}

// The number of entries is passed by hand in the registration below, so a second attribute means
// raising that 1 as well.
const TypeAttribute kManagedRefTestHostAttributes[] = {{TypeOf<IManagedObjectHost>(), &ManagedRefTestHostInterface}};

// The default object model, used when the caller of EnsureManagedSerializeEnvironment passes no
// function of its own. A caller that does pass one replaces all of this, including the
// registration of ManagedRefTestHost.
void RegisterManagedSerializeObjectModel()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
    RegisterObjectClass<ManagedRefTestHost>(ManagedRefTestHost::kClassID, "ManagedRefTestHost", "", "Tests", kManagedRefTestHostAttributes, 1);
    EnsureObjectModelForTests();
}

// A new engine class needs two things: a Describe that names this module and a line here.
void RegisterCoreModule(managed::Image& image)
{
    image.Register<EngineObject>();
    image.Register<EngineComponent>();
    image.Register<EngineBehaviour>();
    image.Register<EngineMonoBehaviour>();
    image.Register<EngineScriptableObject>();
    image.Register<Vector3>();
    image.Register<Vector3Int>();
    image.Register<Vector2>();
    image.Register<Vector2Int>();
    image.Register<Vector4>();
    image.Register<Quaternion>();
    image.Register<Color>();
    image.Register<Color32>();
    image.Register<Bounds>();
    image.Register<BoundsInt>();
    image.Register<Rect>();
    image.Register<RectInt>();
    image.Register<Matrix4x4>();
    image.Register<LayerMask>();
    image.Register<PropertyName>();
    image.Register<CurveWrapper>();
    image.Register<GradientWrapper>();
    image.Register<RectOffsetWrapper>();
}

void RegisterTestsModule(managed::Image& image)
{
    image.Register<EngineTestAsset>();
    image.Register<EngineComponentLike>();
}

// Lists the classes that tests use as scripts or share as building blocks. Types that serve just
// as parts of others, such as Deep0 to Deep9, FloatBuffer4, FilterStatics and the two enums, have
// no line here; they come in through the fields that use them.
void RegisterScriptAssembly(managed::Image& image)
{
    image.Register<FilterSubject>();
    image.Register<PrivateVariables>();
    image.Register<EmptyBehaviour>();
    image.Register<CallbackFields>();
    image.Register<CallbackBase>();
    image.Register<CallbackDerived>();
    image.Register<SelfNode>();
    image.Register<SelfHolder>();
    image.Register<ChainA>();
    image.Register<ChainB>();
    image.Register<ChainHolder>();
    image.Register<DeepStructHolder>();
    image.Register<EnumHolder>();
    image.Register<NestedStruct>();
    image.Register<NestedClass>();
    image.Register<FixedHolder>();
    image.Register<PlainStruct>();
    image.Register<ReferenceHolder>();
    image.Register<RemapSubject>();
    image.Register<AllRows>();
    image.Register<BoolInt>();
    image.Register<IntArrayHolder>();
    image.Register<ByteArrayHolder>();
    image.Register<StringHolder>();
    image.Register<ReferenceOnly>();
    image.Register<ListHolder>();
    image.Register<FixedOnly>();
    image.Register<NestedHolder>();
    image.Register<TreeSample>();
    image.Register<FuzzSubject>();
    image.Register<BenchSubject>();
    image.Register<ScriptedBehaviour>();
    image.Register<NotAScript>();
    image.Register<AbstractScript>();
    image.Register<Uncreatable>();
    image.Register<RemapAll>();
    image.Register<CallbackWithReference>();
    image.Register<ConvertSubject>();
    image.Register<ArraySubject>();
    image.Register<Renamed>();
    image.Register<Unrelated>();
    image.Register<Persisted>();
    image.Register<BenchRenamed>();
}

// Kept apart from the script assembly because most of these names occur there too, and two classes
// of one full name could not be told apart within a single image.
void RegisterOldLayouts(managed::Image& image)
{
    image.Register<old::ConvertSubject>();
    image.Register<old::ConvertSubjectWide>();
    image.Register<old::FixedHolder>();
    image.Register<old::ArraySubject>();
    image.Register<old::Renamed>();
    image.Register<old::Unrelated>();
    image.Register<old::Persisted>();
    image.Register<old::BenchRenamed>();
}

ScriptingClass FindEnvironmentClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {kCoreModule});
}

bool IsTestScriptImage(ScriptingImage image)
{
    // Scripts count as such in the current and the old assembly, while the core and tests modules
    // count as engine code. A further script assembly has to be added here as well as to the
    // loading below.
    return image == managed::FindImage(kScriptAssembly) || image == managed::FindImage(kOldAssembly);
}

// Created on first use, so it does not depend on the order in which statics are initialized.
// Access takes no lock: entries should be set before any threads look them up.
std::map<const managed::Class*, InstanceID>& TestScriptsByClass()
{
    static std::map<const managed::Class*, InstanceID> scripts;
    return scripts;
}

InstanceID TestScriptInstanceIDForClass(ScriptingClass klass)
{
    // The match is on the exact class. A derived class does not pick up its base's script, and a
    // class without an entry gives kInstanceIDNone.
    auto found = TestScriptsByClass().find(klass);
    return found != TestScriptsByClass().end() ? found->second : kInstanceIDNone;
}

// Filled by position, so the order must follow the members of the struct. The seam is given the
// address of this table, which therefore has static lifetime.
const ManagedSerializationScriptQueries kTestScriptQueries = {&ScriptCacheCommandSlot, &IsTestScriptImage, &TestScriptInstanceIDForClass};
} // namespace

// The set-up runs on the first call and never again. The argument counts in that call alone: a
// later call with a different registerObjectModel returns without using it, so an executable that
// needs its own object model has to pass it first.
void EnsureManagedSerializeEnvironment(void (*registerObjectModel)())
{
    static const bool ready = [registerObjectModel]
    {
        // The order matters. Assemblies can be loaded once the runtime is up, scripting looks up
        // its classes in them through FindEnvironmentClass, and the executors come after both
        // because their type rows refer to those classes.
        managed::InitializeRuntime();
        managed::LoadAssembly({kCoreModule, &RegisterCoreModule});
        managed::LoadAssembly({kTestsModule, &RegisterTestsModule});
        managed::LoadAssembly({kScriptAssembly, &RegisterScriptAssembly});
        managed::LoadAssembly({kOldAssembly, &RegisterOldLayouts});
        if (registerObjectModel != nullptr)
            registerObjectModel();
        else
            RegisterManagedSerializeObjectModel();
        StartScriptingForTests(&FindEnvironmentClass);
        RegisterBuiltinSerializationExecutors();
        // The process's queries for every test of the executable.
        static Seam<ManagedSerializationScriptQueries>::ScopedOverride scriptQueriesSeam;
        scriptQueriesSeam.Install(&kTestScriptQueries);
        // Both overrides are static so that they outlive this lambda; as plain locals they would
        // be undone on return. This one supplies the function that destroys the command lists when
        // a script cache is released.
        static Seam<SerializationCommandsReleaseServices>::ScopedOverride releaseSeam(
            SerializationCommandsReleaseServices{&DestroySerializationCommandCache});
        return true;
    }();
    (void)ready;
}

namespace
{
// Serializes the object into a block cache with the binary writer, then copies the blocks into one
// contiguous buffer. The result is what a binary reader for the same class would expect, with no
// header added here.
std::vector<uint8_t> WriteFuzzSubject(FuzzSubject& subject)
{
    BlockMemoryCacheWriter cache(kMemDefault);
    StreamBinaryWriter writer;
    writer.GetCachedWriter().InitWrite(cache);
    TransferManagedObject(writer, &subject, subject.GetClass(), nullptr);
    const uint64_t size = writer.GetCachedWriter().GetPosition();
    // Writing has to be completed before the blocks are read back, since the writer may still hold
    // bytes that have not reached the cache. The size was taken from the writer's position just
    // before.
    writer.GetCachedWriter().CompleteWriting();
    std::vector<uint8_t> bytes(size);
    MemoryCacherReadBlocks reader(cache.GetBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize);
    // An empty vector may return null from data(), so a write of zero bytes skips the read.
    if (size != 0)
        reader.DirectRead(bytes.data(), 0, size);
    return bytes;
}

} // namespace

// Writes two starting points for the fuzzer: an object as it is created, and one with nearly all
// fields filled so that their branches appear in the data. The asset must be an object whose
// script wrapper is an EngineTestAsset, as it is stored in a field of that type.
void WriteFuzzSubjectSeeds(const char* folder, Object* asset)
{
    managed::Ref<FuzzSubject> empty = managed::New<FuzzSubject>();
    WriteFuzzSeed(folder, "empty", WriteFuzzSubject(*empty));

    managed::Ref<FuzzSubject> full = managed::New<FuzzSubject>();
    full->name = managed::String::Create("fuzz");
    full->numbers = managed::NewArray<int32_t>(3);
    full->weights = managed::New<mstest::List<float>>();
    full->weights->Add(1.5f);
    // A new managed array of references holds nulls. labels, children and assets are left that
    // way, so the seed covers arrays that have a length but no objects in them.
    full->labels = managed::NewArray<Ref<String>>(2);
    full->children = managed::NewArray<Ref<NestedClass>>(2);
    full->entries = managed::New<mstest::List<NestedStruct>>();
    full->entries->Add(NestedStruct{});
    // Setting the second element rather than the first shows that more than the start of the
    // buffer is written.
    full->fixed.buffer.elements[1] = 2.0f;
    full->asset = managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(asset).Get());
    full->assets = managed::NewArray<Ref<EngineTestAsset>>(1);
    full->curve = managed::New<CurveWrapper>();
    // m_Ptr is used right after New, so creating a CurveWrapper must already have given it a
    // native curve. One key is enough to make the curve's key list non-empty.
    full->curve->m_Ptr->AddKey(Keyframe(0.0f, 1.0f));
    WriteFuzzSeed(folder, "full", WriteFuzzSubject(*full));
}

// Adds or replaces the entry for a class; kInstanceIDNone removes it. The map lasts as long as the
// process, so a test that sets an entry should clear it again to leave later tests unaffected.
void SetTestScriptForClass(const managed::Class* klass, InstanceID script)
{
    if (script == kInstanceIDNone)
        TestScriptsByClass().erase(klass);
    else
        TestScriptsByClass()[klass] = script;
}

// The caller owns the reference it gets and gives it back through ReleaseTestScriptCache. The
// command lists are not built here but on the first request for one.
MonoScriptCache* NewTestScriptCache(const managed::Class* klass)
{
    return new MonoScriptCache(klass);
}

void ReleaseTestScriptCache(MonoScriptCache* cache)
{
    // Null is accepted, so clean-up code need not check. Lists obtained from the cache go away
    // with it and must not be used after this call.
    if (cache != nullptr)
        cache->Release();
}
} // namespace mstest

void managed::ClassOf<mstest::Int64Enum>::Describe(ClassBuilder<mstest::Int64Enum>& d)
{
    // The class template belongs to the managed namespace, so these definitions stand outside
    // mstest, where kScriptAssembly is not in scope. The literal has to stay equal to that
    // constant.
    d.Name("Game", "Int64Enum", "Assembly-CSharp.dll");
}
MANAGED_ENUM_DEFINE(mstest::Int64Enum)

void managed::ClassOf<mstest::Int16Enum>::Describe(ClassBuilder<mstest::Int16Enum>& d)
{
    // The name EnumHolder's narrow field refers to; its values are written through the Int16 row.
    d.Name("Game", "Int16Enum", "Assembly-CSharp.dll");
}
MANAGED_ENUM_DEFINE(mstest::Int16Enum)
