/*
 * Creates arrays as a single heap block, a fixed header followed by packed elements, and manages
 * the references stored in them. Create picks the C++ type to construct from the element class.
 * SetReference takes references into slots, and the destructor gives back whatever the elements
 * still hold.
 */
#include "Host/ManagedRuntime/Array.h"

#include <new>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{

void ArrayBase::Describe(ClassBuilder<ArrayBase>& d)
{
    d.Name("System", "Array", kCorlibFileName).Flags(kTypeAbstract | kTypeSerializable);
    d.NativeField("m_Class", &ArrayBase::m_Class, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_Length", &ArrayBase::m_Length, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_ElementSize", &ArrayBase::m_ElementSize, kFieldPrivate | kFieldNotSerialized);
    d.Property<&ArrayBase::GetLength>("Length");
    // The checks are compile-time only; they sit in a member function, which can name the private
    // fields.
    CheckLayout();
}
MANAGED_CLASS_DEFINE(ArrayBase)

void ArrayBase::CheckLayout()
{
    MANAGED_ASSERT_OFFSET(ArrayBase, m_Class, kClassOffset)
    MANAGED_ASSERT_OFFSET(ArrayBase, m_Length, kLengthOffset)
    MANAGED_ASSERT_OFFSET(ArrayBase, m_ElementSize, kElementSizeOffset)
    static_assert(sizeof(ArrayBase) == kElementsOffset, "elements follow the array header");
}

Ref<ArrayBase> ArrayBase::Create(const Class* elementClass, int32_t length)
{
    if (!elementClass)
        RaiseArgumentNullException("elementType");
    if (length < 0)
        RaiseOverflowException();
    uint32_t elementSize = elementClass->GetArrayElementSize();
    // Widened before multiplying: 268435456 elements of 16 bytes make 2^32, which would wrap to 0
    // in 32 bits and pass the limit. A length of zero is valid and allocates just the header.
    uint64_t bytes = static_cast<uint64_t>(length) * elementSize;
    if (bytes > kMaxBytes)
        RaiseOutOfMemoryException();
    const Class* arrayClass = GetArrayClass(elementClass);
    // Create does not clear the elements itself, so their zero start depends on the memory
    // returned here.
    void* memory = ObjectHeap::Allocate(kElementsOffset + static_cast<size_t>(bytes));
    ConstructArrayFunction construct = elementClass->GetConstructArray();
    // The class's own function builds the typed Array, which later casts to Array<T> rely on;
    // without one, a plain ArrayBase is made.
    ArrayBase* array =
        construct ? construct(memory, arrayClass, length, elementSize) : ::new (memory) ArrayBase(arrayClass, length, elementSize);
    return Ref<ArrayBase>::Adopt(array);
}

const Class* ArrayBase::GetElementClass() const
{
    return m_Class->GetElementClass();
}

void ArrayBase::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= m_Length)
        RaiseIndexOutOfRangeException();
}

// Null skips the class check and clears the slot. Arrays of value types are refused even for null.
void ArrayBase::SetReference(int32_t index, Object* object)
{
    CheckIndex(index);
    const Class* elementClass = GetElementClass();
    if (elementClass->IsValueType())
        RaiseInvalidCastException(object ? object->GetClass() : elementClass, elementClass);
    if (object && !object->GetClass()->IsSubclassOf(elementClass))
        RaiseInvalidCastException(object->GetClass(), elementClass);
    Ref<Object>& slot = *static_cast<Ref<Object>*>(GetElementAddress(index));
    // Assigning through Ref releases the old object and keeps a reference to the new one, which
    // the destructor later releases.
    slot = Ref<Object>(object);
}

// Gives null for value-type arrays instead of raising. The pointer is borrowed: no reference is
// added for the caller.
Object* ArrayBase::GetReference(int32_t index) const
{
    CheckIndex(index);
    if (GetElementClass()->IsValueType())
        return nullptr;
    return *reinterpret_cast<Object* const*>(static_cast<const unsigned char*>(GetData()) + static_cast<size_t>(index) * m_ElementSize);
}

ArrayBase::~ArrayBase()
{
    const Class* elementClass = GetElementClass();
    unsigned char* data = static_cast<unsigned char*>(GetData());
    if (!elementClass->IsValueType())
    {
        Object** slots = reinterpret_cast<Object**>(data);
        for (int32_t i = 0; i < m_Length; ++i)
        {
            if (Object* object = slots[i])
                object->Release();
        }
        return;
    }
    // Value elements can contain references too, and these must also be released.
    const dynamic_array<uint32_t>& offsets = elementClass->GetReferenceOffsets();
    if (offsets.empty())
        return;
    for (int32_t i = 0; i < m_Length; ++i)
    {
        unsigned char* element = data + static_cast<size_t>(i) * m_ElementSize;
        for (uint32_t offset : offsets)
        {
            // Offsets count from the start of a boxed object, whose header takes 16 bytes; array
            // elements have no header. Offset 24 is therefore byte 8 of the element.
            if (Object* object = *reinterpret_cast<Object**>(element + offset - 16))
                object->Release();
        }
    }
}

} // namespace managed
