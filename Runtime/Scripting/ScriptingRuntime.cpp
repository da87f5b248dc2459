/*
 * Puts the managed runtime behind plain functions for the rest of the engine. Many forward a
 * single call; the others convert strings, check arrays, make and bind wrappers, run constructors
 * and search class hierarchies. Null handling differs: the string getters and
 * GetScriptingArrayLength accept null, while many getters on classes, fields and methods use their
 * handle directly, so callers test it first. The text from GetScriptingTypeName is the caller's to
 * give back through FreeScriptingMemory.
 */
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <atomic>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/LiveWalk.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Counts the string conversions that needed a heap block. Relaxed order is enough, because no
// other data is published through it.
std::atomic<uint64_t> s_StringTempBlocks{0};
// Address 1 is a non-null token, not a record to read: GetScriptingDomain returns it and
// AttachScriptingThread ignores its argument.
ScriptingDomainRecord* const s_TheDomain = reinterpret_cast<ScriptingDomainRecord*>(uintptr_t(1));
} // namespace

// ---- Strings ----

core::string ScriptingStringToString(ScriptingStringPtr string)
{
    // Null and an empty managed string give the same result, so a caller that must tell them apart
    // tests for null first.
    if (string == nullptr)
        return core::string(kMemString);
    const int32_t length = string->GetLength();
    // One UTF-16 unit needs at most 3 bytes of UTF-8, and a surrogate pair needs 4 for its two
    // units, so 4 per unit always fits. The length is widened before multiplying: 600,000,000
    // units ask for 2,400,000,000 bytes, more than an int32_t holds.
    const size_t capacity = 4 * static_cast<size_t>(length);
    char stackBuffer[4 * kScriptingStringStackUnits];
    // Declared outside the branch so that the block outlives it: the conversion and the final copy
    // still use the buffer.
    ScopedAllocation heapBuffer;
    char* buffer = stackBuffer;
    // A length equal to the limit still fits, since the stack buffer has 4 bytes for each of those
    // units.
    if (length > kScriptingStringStackUnits)
    {
        heapBuffer.pointer = VELTO_MALLOC(kMemTempAlloc, capacity);
        heapBuffer.label = kMemTempAlloc;
        buffer = static_cast<char*>(heapBuffer.pointer);
        s_StringTempBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    const size_t written = managed::ConvertStringUnitsToUTF8(string->GetChars(), static_cast<size_t>(length), buffer);
    // Built from the byte count, so the buffer needs no terminator and zero characters inside the
    // text survive.
    return core::string(buffer, written, kMemString);
}

uint64_t GetScriptingStringTempBlockCount()
{
    return s_StringTempBlocks.load(std::memory_order_relaxed);
}

int32_t ScriptingStringArgument::Length() const
{
    return GetScriptingStringLength(m_String);
}

const char16_t* ScriptingStringArgument::Chars() const
{
    return GetScriptingStringChars(m_String);
}

int32_t GetScriptingStringLength(ScriptingStringPtr string)
{
    return string ? string->GetLength() : 0;
}

const char16_t* GetScriptingStringChars(ScriptingStringPtr string)
{
    // The null pointer goes with a length of 0 from GetScriptingStringLength, so a loop bounded by
    // that length never reads it.
    return string ? string->GetChars() : nullptr;
}

ScriptingStringRef NewScriptingStringFromUTF8(const char* text)
{
    return managed::String::Create(text);
}

ScriptingStringRef NewScriptingStringFromUTF8Length(const char* text, size_t byteCount)
{
    return managed::String::Create(text, byteCount);
}

// ---- Arrays ----

ScriptingArrayRef NewScriptingArray(ScriptingClass elementClass, uint32_t elementSize, int32_t length)
{
    // Callers address the elements with their own size: an array laid out with another size would
    // have them write past its end or misread every element after the first. An empty array has no
    // elements to address (the class proxies make theirs with a nominal size).
    if (elementClass != nullptr && length > 0 && elementSize != elementClass->GetArrayElementSize())
    {
        // Asking for ten 4-byte elements of a class whose elements take 8 bytes ends here. The
        // caller gets an empty reference and not an exception, so it must test the result.
        ErrorString(Format("NewScriptingArray: element size %u does not match the %u bytes of an element of '%s'", elementSize,
                           elementClass->GetArrayElementSize(), elementClass->GetName())
                        .c_str());
        return ScriptingArrayRef();
    }
    return managed::ArrayBase::Create(elementClass, length);
}

ScriptingClass GetScriptingArrayClass(ScriptingClass elementClass, int rank)
{
    (void)rank;
    return managed::GetArrayClass(elementClass);
}

int32_t GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? array->GetLength() : 0;
}

// For callers that already know the array is not null; GetScriptingArrayLength is the form that
// takes null as empty.
int32_t GetScriptingArrayLengthNoNullCheck(ScriptingArrayPtr array)
{
    return array->GetLength();
}

// Expects the class of the array, not of its elements: for int[] it steps to int and gives 4.
// GetScriptingClassArrayElementSize takes the element class itself.
uint32_t GetScriptingArrayElementSize(ScriptingClass arrayClass)
{
    return arrayClass->GetElementClass()->GetArrayElementSize();
}

void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, size_t elementSize)
{
    // Neither the array nor the index is checked here, so the index must lie within the array's
    // length. Index 3 with 8-byte elements gives an address 24 bytes past the first element.
    return reinterpret_cast<unsigned char*>(array) + kScriptingArrayElementsOffset + static_cast<ptrdiff_t>(index) * elementSize;
}

void** ScriptingArrayElementPtrAddress(ScriptingArrayPtr array, int32_t index)
{
    return static_cast<void**>(ScriptingArrayElementAddress(array, index, sizeof(void*)));
}

dynamic_array<uint8_t> ScriptingByteArrayToDynamicArray(ScriptingArrayPtr array)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    const int32_t length = GetScriptingArrayLength(array);
    // A null array has length 0 and so gives an empty result, without an element address being
    // formed.
    if (length > 0)
    {
        const uint8_t* first = static_cast<const uint8_t*>(ScriptingArrayElementAddress(array, 0, 1));
        // The bytes are copied, so the result stays valid after the managed array is gone.
        bytes.assign(first, first + length);
    }
    return bytes;
}

void SetScriptingArrayElementPtr(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object)
{
    array->SetReference(index, object);
}

// ---- Objects ----

ScriptingObjectRef NewScriptingObject(ScriptingClass klass)
{
    // Any C++ exception from the creation becomes a null result, so callers have to test for null
    // and get no reason for the failure.
    try
    {
        return klass->CreateInstance();
    }
    catch (...)
    {
        return nullptr;
    }
}

ScriptingObjectRef NewScriptingWrapperObject(ScriptingClass klass, Object* native)
{
    ScriptingObjectRef wrapper = NewScriptingObject(klass);
    if (!wrapper)
        return nullptr;
    // The caller gets the reference the binding returns, not the instance made above.
    return BindScriptingWrapper(wrapper.Get(), native);
}

namespace
{
ScriptingMethod FindDefaultConstructor(ScriptingClass klass)
{
    // ".ctor" is the metadata name of an instance constructor, and 0 asks for the one without
    // parameters.
    return klass->FindMethodInHierarchy(".ctor", 0);
}
} // namespace

ScriptingObjectRef NewScriptingWrapperObjectWithConstructor(ScriptingClass klass, Object* native, ScriptingExceptionRef* exception)
{
    // Binding comes before the constructor runs, so managed constructor code can already reach the
    // native object.
    ScriptingObjectRef wrapper = NewScriptingWrapperObject(klass, native);
    // Cleared before the early return, so that a failed creation is not read together with an
    // exception from an earlier call.
    if (exception)
        *exception = nullptr;
    if (!wrapper)
        return nullptr;
    // A class without such a constructor is no error: its wrapper is returned bound but with no
    // constructor run.
    if (ScriptingMethod constructor = FindDefaultConstructor(wrapper->GetClass()))
        managed::Invoke(constructor, wrapper.Get(), nullptr, exception);
    // Returned even when the constructor threw, so the caller has to look at `exception` and not
    // just at the result.
    return wrapper;
}

void RunScriptingDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingMethod constructor = FindDefaultConstructor(object->GetClass());
    if (constructor == nullptr)
        return;
    ScriptingExceptionRef exception;
    managed::Invoke(constructor, object, nullptr, &exception);
    // The exception ends here as a log entry tied to no engine object (instance id 0); the caller
    // is not told.
    if (exception)
        LogScriptingException(exception.Get(), 0, nullptr, true);
}

void* UnboxScriptingValue(ScriptingObjectPtr box)
{
    // The address points into the box, so the caller keeps the box alive for as long as it uses
    // the value.
    return managed::UnboxAddress(box);
}

ScriptingClass GetScriptingObjectClass(ScriptingObjectPtr object)
{
    return object->GetClass();
}

ScriptingMethod ResolveScriptingVirtualMethod(ScriptingObjectPtr object, ScriptingMethod method)
{
    // The search starts at the object's own class, so a method declared on a base resolves to the
    // override that applies to this object.
    return object->GetClass()->ResolveVirtualMethod(method);
}

// ---- Classes, fields and types ----

ScriptingClass GetScriptingClassFromName(ScriptingImage image, const char* nameSpace, const char* name)
{
    return image ? image->FindClass(nameSpace, name) : nullptr;
}

ScriptingClass GetScriptingClassFromAssembly(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    ScriptingClassFromAssemblyLookup lookup = GetScriptingClassLookupServices().classFromAssembly;
    // The lookup is a function pointer from the services record; while none is set, each class
    // counts as not found.
    return lookup ? lookup(assemblyFileName, nameSpace, name) : nullptr;
}

ScriptingImage GetCorlibImage()
{
    return managed::GetCorlibImage();
}

ScriptingImage GetScriptingClassImage(ScriptingClass klass)
{
    return klass->GetImage();
}

const char* GetScriptingClassAssemblyName(ScriptingClass klass)
{
    return klass->GetAssemblyName();
}

const char* GetScriptingClassName(ScriptingClass klass)
{
    return klass->GetName();
}

const char* GetScriptingClassNamespace(ScriptingClass klass)
{
    return klass->GetNamespace();
}

// Null for a class without a parent, which is the condition that ends the walk in
// GetScriptingFieldByName.
ScriptingClass GetScriptingClassParent(ScriptingClass klass)
{
    return klass->GetParent();
}

ScriptingClass GetScriptingClassDeclaringType(ScriptingClass klass)
{
    return klass->GetDeclaringType();
}

bool IsScriptingSubclassOf(ScriptingClass klass, ScriptingClass other)
{
    return klass->IsSubclassOf(other);
}

bool ScriptingClassHasParent(ScriptingClass klass, ScriptingClass other)
{
    return klass->HasParent(other);
}

uint32_t GetScriptingClassFlags(ScriptingClass klass)
{
    return klass->GetFlags();
}

bool IsScriptingClassAbstract(ScriptingClass klass)
{
    return klass->IsAbstract();
}

bool IsScriptingClassInterface(ScriptingClass klass)
{
    return klass->IsInterface();
}

bool IsScriptingClassGeneric(ScriptingClass klass)
{
    return klass->IsGenericDefinition();
}

bool IsScriptingClassInflated(ScriptingClass klass)
{
    return klass->IsInflated();
}

bool IsScriptingClassValueType(ScriptingClass klass)
{
    return klass->IsValueType();
}

bool IsScriptingClassEnum(ScriptingClass klass)
{
    return klass->IsEnum();
}

ScriptingType GetScriptingClassEnumBaseType(ScriptingClass enumClass)
{
    const managed::Class* base = enumClass->GetEnumBaseClass();
    // The null test comes first because taking the type of a missing base class would dereference
    // null.
    return base ? &base->GetTypeRef() : nullptr;
}

uint32_t GetScriptingClassInstanceSize(ScriptingClass klass)
{
    return klass->GetInstanceSize();
}

bool ScriptingClassHasAttribute(ScriptingClass klass, ScriptingClass attributeClass)
{
    return klass->HasAttribute(attributeClass);
}

void GetScriptingClassMethods(ScriptingClass klass, dynamic_array<ScriptingMethod>& out)
{
    // Appends without clearing `out`, so several calls can gather into one array; the field and
    // nested-type versions below do the same.
    for (const managed::Method* method : klass->GetMethods())
        out.push_back(method);
}

void GetScriptingClassFields(ScriptingClass klass, dynamic_array<ScriptingField>& out)
{
    for (const managed::Field* field : klass->GetFields())
        out.push_back(field);
}

void GetScriptingClassNestedTypes(ScriptingClass klass, dynamic_array<ScriptingClass>& out)
{
    for (const managed::Class* nested : klass->GetNestedTypes())
        out.push_back(nested);
}

// The nearest declaration wins: a field that hides one of the same name in a base class is found
// first.
ScriptingField GetScriptingFieldByName(ScriptingClass klass, const char* name)
{
    // A derived class holds its bases' fields too (an operation subclass's
    // native handle lives in the core operation).
    for (ScriptingClass current = klass; current != nullptr; current = current->GetParent())
        if (ScriptingField field = current->FindField(name))
            return field;
    return nullptr;
}

const char* GetScriptingFieldName(ScriptingField field)
{
    return field->GetName();
}

uint32_t GetScriptingFieldFlags(ScriptingField field)
{
    return field->GetFlags();
}

ScriptingClass GetScriptingFieldParent(ScriptingField field)
{
    return field->GetParent();
}

int32_t GetScriptingFieldOffset(ScriptingField field)
{
    return field->GetOffset();
}

ScriptingType GetScriptingFieldType(ScriptingField field)
{
    return &field->GetType();
}

bool ScriptingFieldHasAttribute(ScriptingField field, ScriptingClass attributeClass)
{
    return field->HasAttribute(attributeClass);
}

ScriptingType GetScriptingClassType(ScriptingClass klass)
{
    return &klass->GetTypeRef();
}

// May be null: GetScriptingTypeName treats a type without a class as void, so callers test the
// result.
ScriptingClass GetScriptingClassFromType(ScriptingType type)
{
    return type->klass;
}

ScriptingClass GetScriptingTypeElementClass(ScriptingType type)
{
    // A type that is not an array answers with its own class, so int[] and int both give int.
    if (type->klass != nullptr && type->klass->IsArray())
        return type->klass->GetElementClass();
    return type->klass;
}

uint32_t GetScriptingTypeKind(ScriptingType type)
{
    return type->GetKind();
}

char* GetScriptingTypeName(ScriptingType type)
{
    // A by-reference int comes out as "System.Int32&", and a type without a class as
    // "System.Void".
    core::string name = type->klass ? type->klass->GetFullName() : core::string("System.Void");
    if (type->byRef)
        name += '&';
    // One byte more than the name for the terminator, which the copy below includes: 13 characters
    // of "System.Int32&" take 14 bytes. The block belongs to the caller.
    char* text = static_cast<char*>(VELTO_MALLOC(kMemMono, name.size() + 1));
    std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

bool IsScriptingTypeByRef(ScriptingType type)
{
    return type->byRef != 0;
}

bool IsScriptingTypeOut(ScriptingType type)
{
    // Both marks are needed: a C# `ref` parameter is by reference but not out, and an out mark on
    // a by-value parameter does not count.
    return type->byRef != 0 && type->isOut != 0;
}

uint32_t GetScriptingClassArrayElementSize(ScriptingClass klass)
{
    return klass->GetArrayElementSize();
}

bool IsCorlibGenericList(ScriptingClass klass)
{
    if (klass == nullptr)
        return false;
    // An inflated class such as List<int> is judged by its generic definition, while the open
    // definition is judged as it stands.
    const managed::Class* definition = klass->IsInflated() ? klass->GetGenericDefinition() : klass;
    // The image is compared as well as the names, so a class called List`1 in another assembly
    // does not pass.
    return definition->GetImage() == managed::GetCorlibImage() && std::strcmp(definition->GetName(), "List`1") == 0 &&
           std::strcmp(definition->GetNamespace(), "System.Collections.Generic") == 0;
}

ScriptingField GetGenericListItemsField(ScriptingClass klass)
{
    if (!IsCorlibGenericList(klass))
        return nullptr;
    for (const managed::Field* field : klass->GetFields())
    {
        // Finds the field by position, not by name: offset 16 is the first place after the 16-byte
        // object header. Static fields are skipped because their offsets do not describe the
        // instance.
        if (!field->IsStatic() && field->GetOffset() == 16)
            return field;
    }
    return nullptr;
}

ScriptingObjectRef GetScriptingTypeObject(ScriptingClass klass)
{
    return managed::Type::Of(klass);
}

ScriptingClass GetScriptingClassFromTypeObject(ScriptingObjectPtr typeObject)
{
    // Borrowed for the read: the caller holds the type object.
    // Type is final: a type object's class is Type's own.
    if (typeObject == nullptr || typeObject->GetClass() != managed::Type::StaticClass())
        return nullptr;
    // static_cast checks nothing at run time, so it relies on the class test above.
    return static_cast<const managed::Type*>(typeObject)->GetTypeClass();
}

// ---- Methods ----

const char* GetScriptingMethodName(ScriptingMethod method)
{
    return method->GetName();
}

int GetScriptingMethodParameterCount(ScriptingMethod method)
{
    return method->GetParameterCount();
}

ScriptingType GetScriptingMethodParameterType(ScriptingMethod method, int index)
{
    return &method->GetParameterType(index);
}

ScriptingType GetScriptingMethodReturnType(ScriptingMethod method)
{
    return &method->GetReturnType();
}

ScriptingClass GetScriptingMethodClass(ScriptingMethod method)
{
    return method->GetClass();
}

bool IsScriptingMethodInstance(ScriptingMethod method)
{
    return method->IsInstance();
}

bool ScriptingMethodHasAttribute(ScriptingMethod method, ScriptingClass attributeClass)
{
    return method->HasAttribute(attributeClass);
}

ScriptingObjectRef InvokeScriptingMethod(ScriptingMethod method, void* target, void** arguments, ScriptingExceptionRef* exception)
{
    // The target is an object or, for a method of a value type, the value's address. No argument
    // count is passed, so the array must already hold a pointer for each parameter.
    return managed::Invoke(method, target, arguments, exception);
}

// ---- Domain, threads and memory ----

ScriptingDomain GetScriptingDomain()
{
    return s_TheDomain;
}

void AttachScriptingThread(ScriptingDomain domain)
{
    (void)domain;
    managed::AttachThread();
}

void DetachScriptingThread()
{
    managed::DetachThread();
}

bool IsScriptingThreadAttached()
{
    return managed::IsThreadAttached();
}

// To be paired with EndScriptingNativeStretch, which leaves the state entered here.
void BeginScriptingNativeStretch()
{
    managed::EnterNativeCode();
}

void EndScriptingNativeStretch()
{
    managed::LeaveNativeCode();
}

void CollectScriptingGarbage()
{
    managed::CollectGarbage();
}

void FreeScriptingMemory(void* memory)
{
    // The label must be the one the block was allocated with, so only kMemMono blocks, such as the
    // text from GetScriptingTypeName, belong here.
    VELTO_FREE(kMemMono, memory);
}

// ---- Live-object walk ----

ScriptingLivenessState* BeginScriptingLivenessCalculation(ScriptingClass filter, size_t expectedCount, ScriptingLivenessReport report,
                                                          void* userData, ScriptingWorldCallback stopWorld,
                                                          ScriptingWorldCallback startWorld)
{
    managed::LiveObjectWalk* walk = managed::BeginLiveObjectWalk(filter, expectedCount, report, userData, stopWorld, startWorld);
    // The state is the walk itself under an opaque type, and the functions below cast it back, so
    // they accept only a pointer that came from here.
    return reinterpret_cast<ScriptingLivenessState*>(walk);
}

// Runs between Begin and End, like the walk from a root; both work on the same state.
void CalculateScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    managed::WalkLiveObjectsFromStatics(reinterpret_cast<managed::LiveObjectWalk*>(state));
}

void CalculateScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state)
{
    managed::WalkLiveObjectsFromRoot(root, reinterpret_cast<managed::LiveObjectWalk*>(state));
}

// The last step of a walk; the state must not be used afterwards.
void EndScriptingLivenessCalculation(ScriptingLivenessState* state)
{
    managed::EndLiveObjectWalk(reinterpret_cast<managed::LiveObjectWalk*>(state));
}
