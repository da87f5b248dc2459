#include "Host/ManagedRuntime/Class.h"

#include <cstring>
#include <new>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{

ElementKind TypeRef::GetKind() const
{
    return klass ? klass->GetKind() : kElementVoid;
}

static const CustomAttribute* FindAttributeIn(const dynamic_array<CustomAttribute>& attributes, const Class* attributeClass)
{
    for (const CustomAttribute& attribute : attributes)
    {
        if (attribute.attributeClass == attributeClass || attribute.attributeClass->HasParent(attributeClass))
            return &attribute;
    }
    return nullptr;
}

const CustomAttribute* Field::FindAttribute(const Class* attributeClass) const
{
    return FindAttributeIn(m_Attributes, attributeClass);
}

const char* Method::GetParameterName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_ParameterNames.size() || m_ParameterNames[index] == nullptr)
        return "";
    return m_ParameterNames[index];
}

const CustomAttribute* Method::FindAttribute(const Class* attributeClass) const
{
    return FindAttributeIn(m_Attributes, attributeClass);
}

bool Method::HasSameParameters(const Method& other) const
{
    if (m_Parameters.size() != other.m_Parameters.size())
        return false;
    for (size_t i = 0; i < m_Parameters.size(); ++i)
    {
        if (m_Parameters[i].klass != other.m_Parameters[i].klass || m_Parameters[i].byRef != other.m_Parameters[i].byRef)
            return false;
    }
    return true;
}

Class::Class()
    : m_Name(kMemMono), m_Namespace(kMemMono), m_GenericArguments(kMemMono), m_Fields(kMemMono), m_Methods(kMemMono),
      m_NestedTypes(kMemMono), m_EnumDefinedValues(kMemMono), m_Interfaces(kMemMono), m_Attributes(kMemMono), m_ReferenceOffsets(kMemMono)
{
    m_TypeRef.klass = this;
}

core::string Class::GetFullName() const
{
    core::string name(kMemString);
    if (m_DeclaringType)
    {
        name = m_DeclaringType->GetFullName();
        name += "/";
    }
    else if (!m_Namespace.empty())
    {
        name = m_Namespace;
        name += ".";
    }
    name += m_Name;
    return name;
}

const char* Class::GetAssemblyName() const
{
    return m_Image ? m_Image->GetAssemblyName() : "";
}

const Class* Class::GetArrayClass() const
{
    return ::managed::GetArrayClass(this);
}

bool Class::HasParent(const Class* other) const
{
    for (const Class* klass = this; klass; klass = klass->m_Parent)
    {
        if (klass == other)
            return true;
    }
    return false;
}

bool Class::Implements(const Class* interfaceClass) const
{
    for (const Class* klass = this; klass; klass = klass->m_Parent)
    {
        for (const InterfaceEntry& entry : klass->m_Interfaces)
        {
            if (entry.interfaceClass == interfaceClass || entry.interfaceClass->Implements(interfaceClass))
                return true;
        }
    }
    return false;
}

bool Class::IsSubclassOf(const Class* other) const
{
    if (!other)
        return false;
    return HasParent(other) || (other->IsInterface() && Implements(other));
}

const CustomAttribute* Class::FindAttribute(const Class* attributeClass) const
{
    return FindAttributeIn(m_Attributes, attributeClass);
}

const Field* Class::FindField(const char* name) const
{
    for (const Field* field : m_Fields)
    {
        if (std::strcmp(field->GetName(), name) == 0)
            return field;
    }
    return nullptr;
}

const Method* Class::FindMethod(const char* name, int paramCount) const
{
    for (const Method* method : m_Methods)
    {
        if (std::strcmp(method->GetName(), name) == 0 && (paramCount < 0 || method->GetParameterCount() == paramCount))
            return method;
    }
    return nullptr;
}

const Method* Class::FindMethodInHierarchy(const char* name, int paramCount) const
{
    for (const Class* klass = this; klass; klass = klass->m_Parent)
    {
        if (const Method* method = klass->FindMethod(name, paramCount))
            return method;
    }
    return nullptr;
}

const Method* Class::ResolveVirtualMethod(const Method* method) const
{
    if (!method)
        return nullptr;
    for (const Class* klass = this; klass; klass = klass->m_Parent)
    {
        for (const Method* candidate : klass->m_Methods)
        {
            if (candidate->IsInstance() && std::strcmp(candidate->GetName(), method->GetName()) == 0 &&
                candidate->HasSameParameters(*method))
                return candidate;
        }
    }
    return method;
}

Ref<Object> Class::CreateInstance() const
{
    if (IsAbstract())
        return nullptr;
    if (m_IsValueType)
    {
        dynamic_array<unsigned char> zeros(GetValueSize(), static_cast<unsigned char>(0), kMemTempAlloc);
        return Box(zeros.data());
    }
    return m_Create ? m_Create() : nullptr;
}

Ref<Object> Class::Box(const void* value) const
{
    return m_Box ? m_Box(value) : nullptr;
}

const dynamic_array<uint32_t>& Class::GetReferenceOffsets() const
{
    if (m_ReferenceOffsetsReady.load(std::memory_order_acquire))
        return m_ReferenceOffsets;
    MetadataLock lock;
    if (m_ReferenceOffsetsReady.load(std::memory_order_relaxed))
        return m_ReferenceOffsets;
    if (m_Parent && !m_IsValueType)
    {
        const dynamic_array<uint32_t>& inherited = m_Parent->GetReferenceOffsets();
        m_ReferenceOffsets.assign(inherited.begin(), inherited.end());
    }
    for (const Field* field : m_Fields)
    {
        const Class* fieldClass = field->GetFieldClass();
        if (field->IsStatic() || fieldClass == nullptr)
            continue;
        if (!fieldClass->IsValueType())
        {
            m_ReferenceOffsets.push_back(static_cast<uint32_t>(field->GetOffset()));
            continue;
        }
        if (fieldClass == this)
            continue; // a primitive's value field, typed as the primitive itself
        for (uint32_t inner : fieldClass->GetReferenceOffsets())
            m_ReferenceOffsets.push_back(static_cast<uint32_t>(field->GetOffset()) + inner - 16);
    }
    m_ReferenceOffsetsReady.store(true, std::memory_order_release);
    return m_ReferenceOffsets;
}

const Class* ClassSlot::Build(void (*build)(Class&))
{
    MetadataLock lock;
    Class* klass = reinterpret_cast<Class*>(m_Storage);
    uint32_t state = m_State.load(std::memory_order_acquire);
    if (state != kEmpty)
        return klass; // ready, or being built by this very thread further up
    ::new (static_cast<void*>(m_Storage)) Class();
    m_State.store(kBuilding, std::memory_order_relaxed);
    build(*klass);
    m_State.store(kReady, std::memory_order_release);
    return klass;
}

void RunWithMetadataLock(void (*body)(void* user), void* user)
{
    MetadataLock lock;
    body(user);
}

const Class* GetArrayClass(const Class* elementClass)
{
    if (const Class* arrayClass = elementClass->m_ArrayClass.load(std::memory_order_acquire))
        return arrayClass;
    MetadataLock lock;
    if (const Class* arrayClass = elementClass->m_ArrayClass.load(std::memory_order_relaxed))
        return arrayClass;
    Class* arrayClass = new Class();
    arrayClass->m_Name = elementClass->m_Name;
    arrayClass->m_Name += "[]";
    arrayClass->m_Namespace = elementClass->m_Namespace;
    arrayClass->m_Image = elementClass->m_Image;
    arrayClass->m_DeclaringType = elementClass->m_DeclaringType;
    arrayClass->m_Parent = ArrayBase::StaticClass();
    arrayClass->m_Flags = kTypePublic | kTypeSealed | kTypeSerializable;
    arrayClass->m_Kind = kElementSzArray;
    arrayClass->m_InstanceSize = ArrayBase::kElementsOffset;
    arrayClass->m_ElementClass = elementClass;
    AddDescribedClass(arrayClass);
    elementClass->m_ArrayClass.store(arrayClass, std::memory_order_release);
    return arrayClass;
}

uint32_t GetArrayElementSizeOf(const Class* elementClass)
{
    return elementClass->GetArrayElementSize();
}

namespace interface_detail
{
// The offset of `target` inside an interface's own table layout (the
// interfaces it extends), or -1.
static int32_t FindInInterfaceBases(const Class* interfaceClass, const Class* target)
{
    for (const InterfaceEntry& entry : interfaceClass->GetInterfaces())
    {
        if (entry.interfaceClass == target)
            return entry.offset;
        const int32_t inner = FindInInterfaceBases(entry.interfaceClass, target);
        if (inner >= 0)
            return entry.offset + inner;
    }
    return -1;
}

int32_t FindInterfaceOffset(const Object* object, const Class* interfaceClass)
{
    for (const Class* klass = object->GetClass(); klass; klass = klass->GetParent())
    {
        for (const InterfaceEntry& entry : klass->GetInterfaces())
        {
            if (entry.interfaceClass == interfaceClass)
                return entry.offset;
            const int32_t inner = FindInInterfaceBases(entry.interfaceClass, interfaceClass);
            if (inner >= 0)
                return entry.offset + inner;
        }
    }
    return -1;
}
} // namespace interface_detail

bool IsInstanceOfClass(const Object* object, const Class* klass)
{
    return object != nullptr && object->GetClass()->IsSubclassOf(klass);
}

// ---- Builders ----

FieldBuilder& FieldBuilder::Attribute(const Class* attributeClass, const char* text)
{
    m_Field.m_Attributes.push_back(CustomAttribute{attributeClass, text});
    return *this;
}

FieldBuilder& FieldBuilder::SerializeField()
{
    return Attribute(SerializeFieldAttribute::StaticClass());
}

FieldBuilder& FieldBuilder::FormerlySerializedAs(const char* oldName)
{
    return Attribute(FormerlySerializedAsAttribute::StaticClass(), oldName);
}

MethodBuilder& MethodBuilder::Params(std::initializer_list<const char*> names)
{
    m_Method.m_ParameterNames.assign(names.begin(), names.end());
    return *this;
}

MethodBuilder& MethodBuilder::Out(int parameterIndex)
{
    if (parameterIndex >= 0 && parameterIndex < m_Method.GetParameterCount() && m_Method.m_Parameters[parameterIndex].byRef)
        m_Method.m_Parameters[parameterIndex].isOut = 1;
    else
        ErrorString(Format("Method %s: parameter %d is not a by-reference parameter.", m_Method.GetName(), parameterIndex).c_str());
    return *this;
}

MethodBuilder& MethodBuilder::Attribute(const Class* attributeClass, const char* text)
{
    m_Method.m_Attributes.push_back(CustomAttribute{attributeClass, text});
    return *this;
}

const char* ClassBuilderCore::InternName(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VELTO_MALLOC(kMemMono, size));
    std::memcpy(copy, text, size);
    return copy;
}

void ClassBuilderCore::NameAccessorParameters(Method& method, std::initializer_list<const char*> indexNames, bool setter)
{
    method.m_ParameterNames.assign(indexNames.begin(), indexNames.end());
    if (setter)
        method.m_ParameterNames.push_back("value");
}

PropertyBuilder& PropertyBuilder::Params(std::initializer_list<const char*> indexNames)
{
    ClassBuilderCore::NameAccessorParameters(*m_Getter, indexNames, false);
    if (m_Setter)
        ClassBuilderCore::NameAccessorParameters(*m_Setter, indexNames, true);
    return *this;
}

PropertyBuilder& PropertyBuilder::SetterAccess(uint32_t access)
{
    if (m_Setter)
        m_Setter->m_Flags = (m_Setter->m_Flags & ~static_cast<uint32_t>(kMethodAccessMask)) | (access & kMethodAccessMask);
    return *this;
}

void ClassBuilderCore::SetName(const char* nameSpace, const char* name, const char* assemblyFileName)
{
    m_Class.m_Namespace = nameSpace ? nameSpace : "";
    m_Class.m_Name = name ? name : "";
    m_Class.m_Image = GetOrCreateImage(assemblyFileName ? assemblyFileName : kCorlibFileName);
}

void ClassBuilderCore::SetDeclaringType(const Class* outer)
{
    m_Class.m_DeclaringType = outer;
    const_cast<Class*>(outer)->m_NestedTypes.push_back(&m_Class);
}

void ClassBuilderCore::AddAttribute(const Class* attributeClass, const char* text)
{
    m_Class.m_Attributes.push_back(CustomAttribute{attributeClass, text});
}

void ClassBuilderCore::AddInterface(const Class* interfaceClass, int32_t offset)
{
    m_Class.m_Interfaces.push_back(InterfaceEntry{interfaceClass, offset});
}

Field& ClassBuilderCore::AddField(const char* name, const Class* fieldClass, uint32_t flags, int32_t offset, uint32_t size,
                                  uint32_t alignment)
{
    Field* field = new Field();
    field->m_Name = name;
    field->m_Parent = &m_Class;
    field->m_Type.klass = fieldClass;
    field->m_Flags = flags;
    field->m_Offset = offset;
    field->m_Size = size;
    field->m_Alignment = alignment;
    m_Class.m_Fields.push_back(field);
    return *field;
}

Method& ClassBuilderCore::AddMethod(const char* name, uint32_t flags, const TypeRef& returnType, MethodThunk thunk)
{
    Method* method = new Method();
    method->m_Name = name;
    method->m_Class = &m_Class;
    method->m_Flags = flags;
    method->m_ReturnType = returnType;
    method->m_Thunk = thunk;
    m_Class.m_Methods.push_back(method);
    return *method;
}

void ClassBuilderCore::AddParameter(Method& method, const TypeRef& type)
{
    method.m_Parameters.push_back(type);
}

void ClassBuilderCore::SetCheckedTargetThunk(Method& method, MethodThunk thunk)
{
    method.m_CheckedTargetThunk = thunk;
}

void ClassBuilderCore::SetGenericInstance(const Class* definition, const Class* const* arguments, size_t count)
{
    m_Class.m_GenericDefinition = definition;
    m_Class.m_GenericArguments.assign(arguments, arguments + count);
    m_Class.m_Name = definition->m_Name;
    m_Class.m_Namespace = definition->m_Namespace;
    m_Class.m_Image = definition->m_Image;
    m_Class.m_Kind = kElementGenericInst;
}

void ClassBuilderCore::SetValueLayout(uint32_t valueSize, uint32_t alignment)
{
    m_Class.m_IsValueType = true;
    m_Class.m_InstanceSize = 16 + valueSize;
    m_Class.m_ValueAlignment = alignment;
}

void ClassBuilderCore::SetEnumBase(const Class* underlying)
{
    m_Class.m_EnumBaseClass = underlying;
}

void ClassBuilderCore::AddEnumDefinedValues(int64_t first, int64_t last)
{
    m_Class.m_EnumDefinedValues.push_back(Class::EnumValueRange{first, last});
}

bool Class::IsEnumValueDefined(int64_t value) const
{
    for (const EnumValueRange& range : m_EnumDefinedValues)
        if (value >= range.first && value <= range.last)
            return true;
    return false;
}

void ClassBuilderCore::CheckHeaderAtStart(int32_t objectBaseOffset)
{
    DebugAssertMsg(objectBaseOffset == 0, "a managed class lists an interface before its object base");
    if (objectBaseOffset != 0)
        ErrorString("A managed class lists an interface before its object base; its header does not start the object.");
}

void ClassBuilderCore::Finish()
{
    if (m_Class.m_Name.empty() || m_Class.m_Image == nullptr)
        ErrorString("A managed class was described without a name and assembly.");
    AddDescribedClass(&m_Class);
}

namespace describe_detail
{
void CheckArgumentClass(Object* object, const Class* expected)
{
    const Class* actual = object->GetClass();
    if (actual->IsSubclassOf(expected))
        return;
    core::string message =
        Format("Object of type '%s' cannot be converted to type '%s'.", actual->GetFullName().c_str(), expected->GetFullName().c_str());
    RaiseArgumentException(message.c_str());
}
} // namespace describe_detail

} // namespace managed

namespace managed
{

const Class* DefineGenericClass(const char* nameSpace, const char* name, const char* assemblyFileName, int arity)
{
    MetadataLock lock;
    Image* image = GetOrCreateImage(assemblyFileName);
    for (const Class* klass : GetDescribedClasses())
    {
        if (klass->m_GenericArity == arity && klass->m_Image == image && klass->m_Name == name && klass->m_Namespace == nameSpace)
            return klass;
    }
    Class* definition = new Class();
    definition->m_Name = name;
    definition->m_Namespace = nameSpace;
    definition->m_Image = image;
    definition->m_Parent = Object::StaticClass();
    definition->m_GenericArity = arity;
    definition->m_InstanceSize = 16;
    AddDescribedClass(definition);
    return definition;
}

} // namespace managed
