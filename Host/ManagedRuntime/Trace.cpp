#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"

namespace managed
{

// Reference slots come from the field metadata: a class's reference offsets
// (its own, its bases' and those inside value-type fields), and for arrays
// every element of a reference type or every reference inside a value-type
// element.
void ForEachReferenceSlot(Object* object, ReferenceVisitor visit, void* user)
{
    const Class* klass = object->GetClass();
    unsigned char* bytes = reinterpret_cast<unsigned char*>(object);
    if (klass->IsArray())
    {
        ArrayBase* array = static_cast<ArrayBase*>(object);
        const Class* elementClass = klass->GetElementClass();
        unsigned char* data = static_cast<unsigned char*>(array->GetData());
        int32_t length = array->GetLength();
        if (!elementClass->IsValueType())
        {
            for (int32_t i = 0; i < length; ++i)
                visit(reinterpret_cast<Object**>(data) + i, user);
            return;
        }
        const dynamic_array<uint32_t>& offsets = elementClass->GetReferenceOffsets();
        if (offsets.empty())
            return;
        size_t elementSize = array->GetElementSize();
        for (int32_t i = 0; i < length; ++i)
        {
            for (uint32_t offset : offsets)
                visit(reinterpret_cast<Object**>(data + static_cast<size_t>(i) * elementSize + offset - 16), user);
        }
        return;
    }
    // A box's value sits at 16, where its class's offsets (which count the
    // header) point.
    for (uint32_t offset : klass->GetReferenceOffsets())
        visit(reinterpret_cast<Object**>(bytes + offset), user);
}

} // namespace managed
