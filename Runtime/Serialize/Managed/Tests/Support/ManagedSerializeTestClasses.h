#pragma once

#include <compare>
#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"

class MonoScriptCache;

// The managed classes the managed-serialization tests, fuzz target and
// benchmark serialize, and the environment they run in:
//   "VeltoEngine.CoreModule.dll": VeltoEngine.Object and its behaviour and
//     scriptable-object classes, the engine value types (Vector3, Color,
//     Matrix4x4, ...) and the wrappers of curves, gradients and rect offsets;
//   "VeltoEngine.TestsModule.dll": VeltoEngine.TestAsset (the managed class
//     of the object model's TestAsset);
//   "Assembly-CSharp.dll" (the script image): the classes under test, in
//     namespace "Game";
//   "OldLayouts.dll" (also a script image): older layouts of some of them,
//     under the same names, which tests write and read back as the current
//     ones.
namespace mstest
{
template <class T> using Ref = managed::Ref<T>;
template <class T> using Array = managed::Array<T>;
template <class T> using List = managed::Collections::Generic::List<T>;
using String = managed::String;

// Lists of values compare their elements.
#define MSTEST_COMPARABLE(Type)                                                                                                            \
    bool operator==(const Type&) const = default;                                                                                          \
    auto operator<=>(const Type&) const = default;

// ---- Engine classes ----

class EngineObject : public managed::Object
{
    MANAGED_CLASS(EngineObject, managed::Object)
public:
    void* m_CachedPtr = nullptr;
    // Public, yet never listed: the engine's base classes serialize natively.
    int32_t m_EngineField = 0;
};

class EngineComponent : public EngineObject
{
    MANAGED_CLASS(EngineComponent, EngineObject)
};

class EngineBehaviour : public EngineComponent
{
    MANAGED_CLASS(EngineBehaviour, EngineComponent)
};

class EngineMonoBehaviour : public EngineBehaviour
{
    MANAGED_CLASS(EngineMonoBehaviour, EngineBehaviour)
};

class EngineScriptableObject : public EngineObject
{
    MANAGED_CLASS(EngineScriptableObject, EngineObject)
};

class EngineTestAsset : public EngineObject
{
    MANAGED_CLASS(EngineTestAsset, EngineObject)
};

// The managed class of the object model's TestComponentLike: an engine
// object that is no TestAsset.
class EngineComponentLike : public EngineObject
{
    MANAGED_CLASS(EngineComponentLike, EngineObject)
};

struct Vector3
{
    MANAGED_STRUCT(Vector3)
    MSTEST_COMPARABLE(Vector3)
    float x, y, z;
};
struct Vector3Int
{
    MANAGED_STRUCT(Vector3Int)
    MSTEST_COMPARABLE(Vector3Int)
    int32_t x, y, z;
};
struct Vector2
{
    MANAGED_STRUCT(Vector2)
    MSTEST_COMPARABLE(Vector2)
    float x, y;
};
struct Vector2Int
{
    MANAGED_STRUCT(Vector2Int)
    MSTEST_COMPARABLE(Vector2Int)
    int32_t x, y;
};
struct Vector4
{
    MANAGED_STRUCT(Vector4)
    MSTEST_COMPARABLE(Vector4)
    float x, y, z, w;
};
struct Quaternion
{
    MANAGED_STRUCT(Quaternion)
    MSTEST_COMPARABLE(Quaternion)
    float x, y, z, w;
};
struct Color
{
    MANAGED_STRUCT(Color)
    MSTEST_COMPARABLE(Color)
    float r, g, b, a;
};
struct Color32
{
    MANAGED_STRUCT(Color32)
    MSTEST_COMPARABLE(Color32)
    uint8_t r, g, b, a;
};
struct Bounds
{
    MANAGED_STRUCT(Bounds)
    MSTEST_COMPARABLE(Bounds)
    Vector3 center, extents;
};
struct BoundsInt
{
    MANAGED_STRUCT(BoundsInt)
    MSTEST_COMPARABLE(BoundsInt)
    Vector3Int position, size;
};
struct Rect
{
    MANAGED_STRUCT(Rect)
    MSTEST_COMPARABLE(Rect)
    float x, y, width, height;
};
struct RectInt
{
    MANAGED_STRUCT(RectInt)
    MSTEST_COMPARABLE(RectInt)
    int32_t x, y, width, height;
};
struct Matrix4x4
{
    MANAGED_STRUCT(Matrix4x4)
    MSTEST_COMPARABLE(Matrix4x4)
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
struct LayerMask
{
    MANAGED_STRUCT(LayerMask)
    MSTEST_COMPARABLE(LayerMask)
    int32_t m_Mask;
};
struct PropertyName
{
    MANAGED_STRUCT(PropertyName)
    MSTEST_COMPARABLE(PropertyName)
    int32_t id;
};

// Managed objects over an engine value: the native part is the first field.
class CurveWrapper : public managed::Object
{
    MANAGED_CLASS(CurveWrapper, managed::Object)
public:
    CurveWrapper() : m_Ptr(new AnimationCurve()) {}
    ~CurveWrapper() override { delete m_Ptr; }
    AnimationCurve* m_Ptr;
};

class GradientWrapper : public managed::Object
{
    MANAGED_CLASS(GradientWrapper, managed::Object)
public:
    GradientWrapper() : m_Ptr(new Gradient()) {}
    ~GradientWrapper() override { delete m_Ptr; }
    Gradient* m_Ptr;
};

class RectOffsetWrapper : public managed::Object
{
    MANAGED_CLASS(RectOffsetWrapper, managed::Object)
public:
    RectOffsetWrapper() : m_Ptr(new RectOffset()) {}
    ~RectOffsetWrapper() override { delete m_Ptr; }
    RectOffset* m_Ptr;
};

// ---- Script classes ----

enum class Int64Enum : int64_t
{
    Big = 1,
};
enum class Int16Enum : int16_t
{
    Small = 7,
};

struct FilterStatics;

// One field per rule of the field filter; `kept` and `visible` serialize.
class FilterSubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(FilterSubject, EngineMonoBehaviour)
public:
    int32_t readOnly = 0;
    int32_t notSerialized = 0;
    Ref<managed::Collections::Generic::Dictionary<int32_t, int32_t>> dictionary;
    Ref<managed::Action<>> callback;
    int32_t weird = 0;
    int32_t hidden = 0;
    int32_t kept = 0;
    int32_t visible = 0;
};

struct FilterStatics : public managed::Object
{
    MANAGED_CLASS(FilterStatics, managed::Object)
public:
    int32_t s_Count = 0;
};

class PrivateVariables : public EngineMonoBehaviour
{
    MANAGED_CLASS(PrivateVariables, EngineMonoBehaviour)
public:
    int32_t hidden = 0;
};

class EmptyBehaviour : public EngineMonoBehaviour
{
    MANAGED_CLASS(EmptyBehaviour, EngineMonoBehaviour)
};

// Fields of a class hold fixed offsets, so the interface comes on the class
// derived from it.
class CallbackFields : public EngineMonoBehaviour
{
    MANAGED_CLASS(CallbackFields, EngineMonoBehaviour)
public:
    int32_t baseValue = 0;
};

class CallbackBase : public CallbackFields, public managed::ISerializationCallbackReceiver
{
    MANAGED_CLASS(CallbackBase, CallbackFields)
public:
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
    static inline int s_Before = 0;
    static inline int s_After = 0;
    static inline bool s_Throw = false;
};

class CallbackDerived : public CallbackBase
{
    MANAGED_CLASS(CallbackDerived, CallbackBase)
public:
    int32_t derivedValue = 0;
};

// A non-engine class holding a field of its own type.
class SelfNode : public managed::Object
{
    MANAGED_CLASS(SelfNode, managed::Object)
public:
    Ref<SelfNode> next;
    int32_t value = 0;
};

class SelfHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(SelfHolder, EngineMonoBehaviour)
public:
    Ref<SelfNode> node;
};

// A composition cycle: every level is one class deeper.
class ChainB;
class ChainA : public managed::Object
{
    MANAGED_CLASS(ChainA, managed::Object)
public:
    int32_t value = 0;
    Ref<ChainB> next;
};
class ChainB : public managed::Object
{
    MANAGED_CLASS(ChainB, managed::Object)
public:
    int32_t value = 0;
    Ref<ChainA> next;
};
class ChainHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(ChainHolder, EngineMonoBehaviour)
public:
    Ref<ChainA> chain;
};

// Structs nested ten deep: structs are not depth-limited.
struct Deep0
{
    MANAGED_STRUCT(Deep0)
    int32_t value;
};
#define MSTEST_DEEP_STRUCT(N, Inner)                                                                                                       \
    struct Deep##N                                                                                                                         \
    {                                                                                                                                      \
        MANAGED_STRUCT(Deep##N)                                                                                                            \
        Inner inner;                                                                                                                       \
    };
MSTEST_DEEP_STRUCT(1, Deep0)
MSTEST_DEEP_STRUCT(2, Deep1)
MSTEST_DEEP_STRUCT(3, Deep2)
MSTEST_DEEP_STRUCT(4, Deep3)
MSTEST_DEEP_STRUCT(5, Deep4)
MSTEST_DEEP_STRUCT(6, Deep5)
MSTEST_DEEP_STRUCT(7, Deep6)
MSTEST_DEEP_STRUCT(8, Deep7)
MSTEST_DEEP_STRUCT(9, Deep8)
#undef MSTEST_DEEP_STRUCT

class DeepStructHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(DeepStructHolder, EngineMonoBehaviour)
public:
    Deep9 deep;
};

class EnumHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(EnumHolder, EngineMonoBehaviour)
public:
    Int64Enum wide = Int64Enum::Big;
    Int16Enum narrow = Int16Enum::Small;
};

struct NestedStruct
{
    MANAGED_STRUCT(NestedStruct)
    bool operator==(const NestedStruct& other) const { return a == other.a && name.Get() == other.name.Get() && position == other.position; }
    bool operator<(const NestedStruct& other) const { return a < other.a; }
    int32_t a;
    Ref<String> name;
    Vector3 position;
};

class NestedClass : public managed::Object
{
    MANAGED_CLASS(NestedClass, managed::Object)
public:
    float weight = 0;
    NestedStruct inner{};
    Ref<Array<int32_t>> values;
};

// A fixed-size buffer of four floats, held in a struct.
struct FloatBuffer4
{
    MANAGED_STRUCT(FloatBuffer4)
    float elements[4];
};
struct FixedHolder
{
    MANAGED_STRUCT(FixedHolder)
    FloatBuffer4 buffer;
};

// Nested objects that hold references and nested objects that hold none.
struct PlainStruct
{
    MANAGED_STRUCT(PlainStruct)
    MSTEST_COMPARABLE(PlainStruct)
    int32_t a;
    float b;
};
class ReferenceHolder : public managed::Object
{
    MANAGED_CLASS(ReferenceHolder, managed::Object)
public:
    int32_t count = 0;
    Ref<EngineTestAsset> asset;
};
class RemapSubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(RemapSubject, EngineMonoBehaviour)
public:
    PlainStruct plain{};
    Ref<Array<PlainStruct>> plains;
    Ref<ReferenceHolder> holder;
    int32_t number = 0;
};

// Every row, arrays and lists of each.
#define MSTEST_ROWS(X)                                                                                                                     \
    X(int32_t, Int)                                                                                                                        \
    X(bool, Bool)                                                                                                                          \
    X(float, Float)                                                                                                                        \
    X(Ref<String>, String)                                                                                                                 \
    X(Vector3, V3)                                                                                                                         \
    X(Vector3Int, V3i)                                                                                                                     \
    X(Vector2, V2)                                                                                                                         \
    X(Vector2Int, V2i)                                                                                                                     \
    X(Quaternion, Quat)                                                                                                                    \
    X(Color, Col)                                                                                                                          \
    X(Bounds, Bounds)                                                                                                                      \
    X(BoundsInt, BoundsI)                                                                                                                  \
    X(uint8_t, Byte)                                                                                                                       \
    X(int16_t, Short)                                                                                                                      \
    X(int64_t, Long)                                                                                                                       \
    X(char16_t, Char)                                                                                                                      \
    X(Vector4, V4)                                                                                                                         \
    X(Rect, Rect)                                                                                                                          \
    X(RectInt, RectI)                                                                                                                      \
    X(Matrix4x4, Matrix)                                                                                                                   \
    X(Color32, Col32)                                                                                                                      \
    X(LayerMask, Mask)                                                                                                                     \
    X(PropertyName, Prop)                                                                                                                  \
    X(Ref<CurveWrapper>, Curve)                                                                                                            \
    X(Ref<GradientWrapper>, Gradient)                                                                                                      \
    X(Ref<RectOffsetWrapper>, Offset)                                                                                                      \
    X(int8_t, SByte)                                                                                                                       \
    X(uint16_t, UShort)                                                                                                                    \
    X(uint32_t, UInt)                                                                                                                      \
    X(uint64_t, ULong)                                                                                                                     \
    X(double, Double)

class AllRows : public EngineMonoBehaviour
{
    MANAGED_CLASS(AllRows, EngineMonoBehaviour)
public:
#define MSTEST_ROW_MEMBERS(Type, Name)                                                                                                     \
    Type s##Name{};                                                                                                                        \
    Ref<Array<Type>> a##Name;                                                                                                              \
    Ref<List<Type>> l##Name;
    MSTEST_ROWS(MSTEST_ROW_MEMBERS)
#undef MSTEST_ROW_MEMBERS
    NestedStruct nestedStruct{};
    Ref<NestedClass> nestedClass;
    Ref<Array<Ref<NestedClass>>> nestedClasses;
    Ref<Array<NestedStruct>> nestedStructs;
    Ref<List<Ref<NestedClass>>> nestedList;
    FixedHolder fixed{};
    Ref<EngineTestAsset> asset;
    Ref<Array<Ref<EngineTestAsset>>> assets;
};

// Small layouts for the byte tables.
class BoolInt : public EngineMonoBehaviour
{
    MANAGED_CLASS(BoolInt, EngineMonoBehaviour)
public:
    bool flag = false;
    int32_t value = 0;
};
class IntArrayHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(IntArrayHolder, EngineMonoBehaviour)
public:
    Ref<Array<int32_t>> values;
};
class ByteArrayHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(ByteArrayHolder, EngineMonoBehaviour)
public:
    Ref<Array<uint8_t>> values;
};
class StringHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(StringHolder, EngineMonoBehaviour)
public:
    Ref<String> text;
};
class ReferenceOnly : public EngineMonoBehaviour
{
    MANAGED_CLASS(ReferenceOnly, EngineMonoBehaviour)
public:
    Ref<EngineTestAsset> asset;
};
class ListHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(ListHolder, EngineMonoBehaviour)
public:
    Ref<List<int32_t>> values;
};
class FixedOnly : public EngineMonoBehaviour
{
    MANAGED_CLASS(FixedOnly, EngineMonoBehaviour)
public:
    FixedHolder fixed{};
};
class NestedHolder : public EngineMonoBehaviour
{
    MANAGED_CLASS(NestedHolder, EngineMonoBehaviour)
public:
    Ref<NestedClass> nested;
    Ref<Array<Ref<NestedClass>>> many;
};

// The type tree's subject.
class TreeSample : public EngineMonoBehaviour
{
    MANAGED_CLASS(TreeSample, EngineMonoBehaviour)
public:
    int32_t a = 0;
    bool b = false;
    Ref<String> c;
    Ref<EngineTestAsset> foo;
    LayerMask mask{};
    Ref<List<float>> weights;
    Ref<NestedClass> nested;
    Color32 tint{};
    Rect area{};
    Ref<Array<Ref<EngineTestAsset>>> targets;
    Ref<Array<uint8_t>> bytes;
    FixedHolder fixed{};
};

// The fuzz target's subject: strings, arrays, lists, nested arrays, a fixed
// buffer and references.
class FuzzSubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(FuzzSubject, EngineMonoBehaviour)
public:
    Ref<String> name;
    Ref<Array<int32_t>> numbers;
    Ref<List<float>> weights;
    Ref<Array<Ref<String>>> labels;
    Ref<Array<Ref<NestedClass>>> children;
    Ref<List<NestedStruct>> entries;
    FixedHolder fixed{};
    Ref<EngineTestAsset> asset;
    Ref<Array<Ref<EngineTestAsset>>> assets;
    bool flag = false;
    Ref<CurveWrapper> curve;
};

// The benchmark's subject, and an engine class with the same fields.
class BenchSubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(BenchSubject, EngineMonoBehaviour)
public:
    int32_t id = 0;
    int32_t count = 0;
    float speed = 0;
    float weight = 0;
    Vector3 position{};
    Ref<Array<float>> samples;
};

// ---- Script references ----

// A script whose constructor records whether its native object was bound
// first, and throws when asked to.
class ScriptedBehaviour : public EngineMonoBehaviour
{
    MANAGED_CLASS(ScriptedBehaviour, EngineMonoBehaviour)
public:
    void Construct();
    int32_t value = 0;
    int32_t constructed = 0;
    bool sawNative = false;
    static inline bool s_Throw = false;
};

// Kind -2: an engine object class that is no behaviour or scriptable object.
class NotAScript : public EngineObject
{
    MANAGED_CLASS(NotAScript, EngineObject)
public:
    int32_t value = 0;
};

// Kind -4.
class AbstractScript : public EngineMonoBehaviour
{
    MANAGED_CLASS(AbstractScript, EngineMonoBehaviour)
public:
    virtual void Run() = 0;
};

// Kind -2 without a creatable form (no parameterless constructor).
class Uncreatable : public EngineObject
{
    MANAGED_CLASS(Uncreatable, EngineObject)
public:
    explicit Uncreatable(int32_t start) : value(start) {}
    int32_t value = 0;
};

// ---- Remapping ----

// A reference in every place a reference can be.
class RemapAll : public EngineMonoBehaviour
{
    MANAGED_CLASS(RemapAll, EngineMonoBehaviour)
public:
    Ref<EngineTestAsset> single;
    Ref<Array<Ref<EngineTestAsset>>> many;
    Ref<List<Ref<EngineTestAsset>>> listed;
    Ref<ReferenceHolder> holder;
    Ref<Array<Ref<ReferenceHolder>>> holders;
    Ref<EngineTestAsset> other;
    Ref<Array<Ref<EngineTestAsset>>> empty;
    int32_t number = 0;
};

class CallbackWithReference : public CallbackBase
{
    MANAGED_CLASS(CallbackWithReference, CallbackBase)
public:
    Ref<EngineTestAsset> asset;
};

// ---- Converting reads: current layouts ----

class ConvertSubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(ConvertSubject, EngineMonoBehaviour)
public:
    int32_t number = 0;
    float single = 0;
    double wide = 0;
    Ref<String> text;
    Vector3 position{};
};

class ArraySubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(ArraySubject, EngineMonoBehaviour)
public:
    Ref<Array<int32_t>> values;
    Ref<List<int32_t>> list;
    Ref<Array<int32_t>> plain;
    FixedHolder fixed{};
    Ref<NestedClass> nested;
};

// "m_Target" was once "target".
class Renamed : public EngineMonoBehaviour
{
    MANAGED_CLASS(Renamed, EngineMonoBehaviour)
public:
    int32_t m_Target = 0;
};

class Unrelated : public EngineMonoBehaviour
{
    MANAGED_CLASS(Unrelated, EngineMonoBehaviour)
public:
    int32_t m_Target = 0;
};

// What the persistent manager's host reads; its older layout below.
class Persisted : public EngineMonoBehaviour
{
    MANAGED_CLASS(Persisted, EngineMonoBehaviour)
public:
    int64_t total = 0;
    Ref<String> label;
};

// The benchmark's converting read: one field renamed since the data was
// written.
class BenchRenamed : public EngineMonoBehaviour
{
    MANAGED_CLASS(BenchRenamed, EngineMonoBehaviour)
public:
    int32_t id = 0;
    int32_t amount = 0;
    float speed = 0;
    float weight = 0;
    Vector3 position{};
    Ref<Array<float>> samples;
};

// ---- Older layouts, in "OldLayouts.dll" under the same names ----
namespace old
{
class ConvertSubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(ConvertSubject, EngineMonoBehaviour)
public:
    int16_t number = 0;
    int32_t single = 0;
    float wide = 0;
    int32_t text = 0;
    Vector3Int position{};
};

// The same names with other types.
class ConvertSubjectWide : public EngineMonoBehaviour
{
    MANAGED_CLASS(ConvertSubjectWide, EngineMonoBehaviour)
public:
    int64_t number = 0;
};

// A fixed buffer's data as a plain array.
struct FixedHolder
{
    MANAGED_STRUCT(FixedHolder)
    Ref<Array<float>> buffer;
};

class ArraySubject : public EngineMonoBehaviour
{
    MANAGED_CLASS(ArraySubject, EngineMonoBehaviour)
public:
    Ref<Array<int32_t>> values;
    FixedHolder fixed{};
};

class Renamed : public EngineMonoBehaviour
{
    MANAGED_CLASS(Renamed, EngineMonoBehaviour)
public:
    int32_t target = 0;
};

class Unrelated : public EngineMonoBehaviour
{
    MANAGED_CLASS(Unrelated, EngineMonoBehaviour)
public:
    int32_t target = 0;
};

class Persisted : public EngineMonoBehaviour
{
    MANAGED_CLASS(Persisted, EngineMonoBehaviour)
public:
    int32_t count = 0;
    Ref<String> label;
    float removed = 0;
};

class BenchRenamed : public EngineMonoBehaviour
{
    MANAGED_CLASS(BenchRenamed, EngineMonoBehaviour)
public:
    int32_t id = 0;
    int32_t count = 0;
    float speed = 0;
    float weight = 0;
    Vector3 position{};
    Ref<Array<float>> samples;
};
} // namespace old

// ---- The engine object hosting a script instance ----

// Keeps the instance as its host's scripting object, as a script component
// does.
class TestHostManagedRef : public ObjectStoredSerializableManagedRef
{
public:
    bool HasNoInstance(const Object& host) const override;
    bool HasInstance(const Object& host) const override;
    ScriptingObjectRef GetInstance(const Object& host) const override;
    void SetInstance(Object& host, ScriptingObjectPtr instance) override;
    core::string GetScriptErrorText() const override;
    // Counts for the tests.
    void OnScriptUnchanged(Object& host) override;
    // Set: every script passes, so a script without a class reaches its own
    // message.
    bool CanInstantiate(const MonoScript* script, ScriptingClass klass) const override;
    int unchangedCalls = 0;
    bool acceptEveryScript = false;
};

// An engine object with one field of its own between "m_Script" and the
// managed fields. Registered as "ManagedRefTestHost" (class id 900201).
class ManagedRefTestHost : public Object, public IManagedObjectHost
{
    VELTO_DECLARE_OBJECT_CLASS(ManagedRefTestHost, Object)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kClassID = 900201;
    ManagedRefTestHost(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    void PrepareForDestruction() override { m_Reference.Release(*this); }
    bool ManagesOwnScriptingObject() const override { return true; }
    SerializableManagedRef* GetManagedReference() override { return &m_Reference; }
    void ReleaseManagedReference() override { m_Reference.Release(*this); }

    int32_t m_Number = 0;
    TestHostManagedRef m_Reference;
};

// Starts the runtime and the object model once, loads the assemblies above,
// fills the core record and a scripting manager's common classes, registers
// the built-in executors and installs the script-manager queries (script
// image: "Assembly-CSharp.dll"; command caches beside each test script
// cache). The object model's classes are registered by `registerObjectModel`
// (by default the tests' own set with TextAsset, MonoScript and
// ManagedRefTestHost), once per process.
void EnsureManagedSerializeEnvironment(void (*registerObjectModel)() = nullptr);

// The script the installed queries answer for a class (0 forgets it).
void SetTestScriptForClass(const managed::Class* klass, InstanceID script);

// The fuzz targets' seeds: an empty FuzzSubject and a filled one (its
// references naming `asset`) in their binary form, as files in the folder;
// exits on a file it cannot write.
void WriteFuzzSubjectSeeds(const char* folder, Object* asset);

// A script cache whose command cache the installed queries keep.
MonoScriptCache* NewTestScriptCache(const managed::Class* klass);
void ReleaseTestScriptCache(MonoScriptCache* cache);
} // namespace mstest

MANAGED_ENUM(mstest::Int64Enum)
MANAGED_ENUM(mstest::Int16Enum)
