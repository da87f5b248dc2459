#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// The adapter between engine code and the managed runtime: every query,
// allocation and call native code makes into managed code goes through these
// functions, nearly all one forward each. The adapter keeps no state, takes
// no lock and raises nothing. A thread other than the main thread enters a
// ScriptingThreadAttachScope (ScriptingMethodCall.h) before calling any of
// them.

class Object;

// ---- Strings ----

// UTF-8 under "String": a surrogate pair becomes one four-byte sequence, an
// unpaired surrogate its own three-byte sequence; null gives "". Up to
// kScriptingStringStackUnits units convert in a stack buffer, longer strings
// in one "TempAlloc" block.
core::string ScriptingStringToString(ScriptingStringPtr string);
constexpr int32_t kScriptingStringStackUnits = 499;
// "TempAlloc" blocks the conversions have taken so far (for tests).
uint64_t GetScriptingStringTempBlockCount();

// The managed string argument of an internal call, read in place.
class ScriptingStringArgument
{
public:
    explicit ScriptingStringArgument(ScriptingStringPtr string) : m_String(string) {}
    bool IsNull() const { return m_String == nullptr; }
    int32_t Length() const;
    const char16_t* Chars() const;
    core::string ToString() const { return ScriptingStringToString(m_String); }
    ScriptingStringPtr GetScriptingString() const { return m_String; }

private:
    ScriptingStringPtr m_String;
};

int32_t GetScriptingStringLength(ScriptingStringPtr string);
const char16_t* GetScriptingStringChars(ScriptingStringPtr string);
ScriptingStringRef NewScriptingStringFromUTF8(const char* text);
ScriptingStringRef NewScriptingStringFromUTF8Length(const char* text, size_t byteCount);

// ---- Arrays ----

// The element size is the caller's own record of it; the runtime knows it.
ScriptingArrayRef NewScriptingArray(ScriptingClass elementClass, uint32_t elementSize, int32_t length);
ScriptingClass GetScriptingArrayClass(ScriptingClass elementClass, int rank);
int32_t GetScriptingArrayLength(ScriptingArrayPtr array);
// For an array known to exist.
int32_t GetScriptingArrayLengthNoNullCheck(ScriptingArrayPtr array);
uint32_t GetScriptingArrayElementSize(ScriptingClass arrayClass);
// Element `index` of an array of `elementSize`-byte elements: start + 32 +
// index * size, with no check of the index.
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, size_t elementSize);
void** ScriptingArrayElementPtrAddress(ScriptingArrayPtr array, int32_t index);
// A copy of a managed byte[] (label "DynamicArray"); empty for null.
dynamic_array<uint8_t> ScriptingByteArrayToDynamicArray(ScriptingArrayPtr array);
void SetScriptingArrayElementPtr(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object);
constexpr size_t kScriptingArrayElementsOffset = 32;

// ---- Objects ----

// An instance with zeroed fields and no constructor run; null, with nothing
// raised, when making it raises.
ScriptingObjectRef NewScriptingObject(ScriptingClass klass);
// As NewScriptingObject, then bound as the wrapper of the native object
// (BindScriptingWrapper): the result is whichever wrapper ended up bound.
ScriptingObjectRef NewScriptingWrapperObject(ScriptingClass klass, Object* native);
// As NewScriptingWrapperObject, then the parameterless constructor runs on the
// new object; what it throws lands in `exception`.
ScriptingObjectRef NewScriptingWrapperObjectWithConstructor(ScriptingClass klass, Object* native, ScriptingExceptionRef* exception);
// Runs the parameterless constructor (the method ".ctor" without parameters,
// when the class or a base declares one); what it throws is logged.
void RunScriptingDefaultConstructor(ScriptingObjectPtr object);
void* UnboxScriptingValue(ScriptingObjectPtr box);
ScriptingClass GetScriptingObjectClass(ScriptingObjectPtr object);
ScriptingMethod ResolveScriptingVirtualMethod(ScriptingObjectPtr object, ScriptingMethod method);

// ---- Classes, fields and types ----

ScriptingClass GetScriptingClassFromName(ScriptingImage image, const char* nameSpace, const char* name);
// Through the lookup by assembly the script manager installs; finds nothing
// before one is installed.
ScriptingClass GetScriptingClassFromAssembly(const char* assemblyFileName, const char* nameSpace, const char* name);
using ScriptingClassFromAssemblyLookup = ScriptingClass (*)(const char* assemblyFileName, const char* nameSpace, const char* name);

// The seam the sources above are installed through (null: the default stated
// there).
struct ScriptingClassLookupServices
{
    ScriptingClassFromAssemblyLookup classFromAssembly = nullptr;
};
VELTO_SEAM_SHARED(ScriptingClassLookupServices, GetScriptingClassLookupServices, "")

ScriptingImage GetCorlibImage();
ScriptingImage GetScriptingClassImage(ScriptingClass klass);
const char* GetScriptingClassAssemblyName(ScriptingClass klass);
const char* GetScriptingClassName(ScriptingClass klass);
const char* GetScriptingClassNamespace(ScriptingClass klass);
ScriptingClass GetScriptingClassParent(ScriptingClass klass);
ScriptingClass GetScriptingClassDeclaringType(ScriptingClass klass);
bool IsScriptingSubclassOf(ScriptingClass klass, ScriptingClass other);
bool ScriptingClassHasParent(ScriptingClass klass, ScriptingClass other);
uint32_t GetScriptingClassFlags(ScriptingClass klass);
bool IsScriptingClassAbstract(ScriptingClass klass);
bool IsScriptingClassInterface(ScriptingClass klass);
bool IsScriptingClassGeneric(ScriptingClass klass);
bool IsScriptingClassInflated(ScriptingClass klass);
bool IsScriptingClassValueType(ScriptingClass klass);
bool IsScriptingClassEnum(ScriptingClass klass);
ScriptingType GetScriptingClassEnumBaseType(ScriptingClass enumClass);
uint32_t GetScriptingClassInstanceSize(ScriptingClass klass);
bool ScriptingClassHasAttribute(ScriptingClass klass, ScriptingClass attributeClass);
void GetScriptingClassMethods(ScriptingClass klass, dynamic_array<ScriptingMethod>& out);
void GetScriptingClassFields(ScriptingClass klass, dynamic_array<ScriptingField>& out);
void GetScriptingClassNestedTypes(ScriptingClass klass, dynamic_array<ScriptingClass>& out);
// Searched in the class, then in its bases.
ScriptingField GetScriptingFieldByName(ScriptingClass klass, const char* name);
const char* GetScriptingFieldName(ScriptingField field);
uint32_t GetScriptingFieldFlags(ScriptingField field);
ScriptingClass GetScriptingFieldParent(ScriptingField field);
int32_t GetScriptingFieldOffset(ScriptingField field);
ScriptingType GetScriptingFieldType(ScriptingField field);
bool ScriptingFieldHasAttribute(ScriptingField field, ScriptingClass attributeClass);
ScriptingType GetScriptingClassType(ScriptingClass klass);
ScriptingClass GetScriptingClassFromType(ScriptingType type);
// The element class of an array type, else the type's class.
ScriptingClass GetScriptingTypeElementClass(ScriptingType type);
uint32_t GetScriptingTypeKind(ScriptingType type);
// New text ("Namespace.Name", '&' after a by-reference type), released with
// FreeScriptingMemory.
char* GetScriptingTypeName(ScriptingType type);
bool IsScriptingTypeByRef(ScriptingType type);
bool IsScriptingTypeOut(ScriptingType type);
uint32_t GetScriptingClassArrayElementSize(ScriptingClass klass);
bool IsCorlibGenericList(ScriptingClass klass);
// The generic list's backing array (its field at offset 16); null for any
// other class.
ScriptingField GetGenericListItemsField(ScriptingClass klass);
ScriptingObjectRef GetScriptingTypeObject(ScriptingClass klass);
ScriptingClass GetScriptingClassFromTypeObject(ScriptingObjectPtr typeObject);

// ---- Methods ----

const char* GetScriptingMethodName(ScriptingMethod method);
int GetScriptingMethodParameterCount(ScriptingMethod method);
ScriptingType GetScriptingMethodParameterType(ScriptingMethod method, int index);
ScriptingType GetScriptingMethodReturnType(ScriptingMethod method);
ScriptingClass GetScriptingMethodClass(ScriptingMethod method);
bool IsScriptingMethodInstance(ScriptingMethod method);
bool ScriptingMethodHasAttribute(ScriptingMethod method, ScriptingClass attributeClass);
// Target: the object, the address of the value for a method declared on a
// value type, or null for a static method. Nothing is thrown: an exception
// lands in `exception` (cleared first) and the result is null.
ScriptingObjectRef InvokeScriptingMethod(ScriptingMethod method, void* target, void** arguments, ScriptingExceptionRef* exception);

// ---- Domain, threads and memory ----

ScriptingDomain GetScriptingDomain();
void AttachScriptingThread(ScriptingDomain domain);
// Nothing on a thread that is not attached.
void DetachScriptingThread();
bool IsScriptingThreadAttached();
// A stretch of an attached thread in which it touches no managed object (a
// wait): collections run meanwhile. Nests; nothing on a thread not attached.
void BeginScriptingNativeStretch();
void EndScriptingNativeStretch();
void CollectScriptingGarbage();
void FreeScriptingMemory(void* memory);

// ---- Live-object walk ----

struct ScriptingLivenessState;
using ScriptingLivenessReport = void (*)(ScriptingObjectPtr* objects, size_t count, void* userData);
using ScriptingWorldCallback = void (*)();
// Null (with an error logged) when the world could not be stopped; the other
// calls then do nothing.
ScriptingLivenessState* BeginScriptingLivenessCalculation(ScriptingClass filter, size_t expectedCount, ScriptingLivenessReport report,
                                                          void* userData, ScriptingWorldCallback stopWorld,
                                                          ScriptingWorldCallback startWorld);
void CalculateScriptingLivenessFromStatics(ScriptingLivenessState* state);
void CalculateScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void EndScriptingLivenessCalculation(ScriptingLivenessState* state);
