/*
 * Copies an object by the route its class needs: boxes are boxed again, arrays and strings have
 * their own paths, and other objects go through a fresh instance whose described fields are
 * overwritten. Bytes are copied raw, which duplicates references without counting them, so each
 * path that copies references this way retains them afterwards. Classes that hold native data are
 * refused before an instance is made. The list of marked classes is shared by all threads under
 * its own lock.
 */
#include "Host/ManagedRuntime/MemberwiseClone.h"

#include <cstring>
#include <mutex>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
namespace
{
// The classes marked by RefuseMemberwiseClone. Classes live as long as the
// process, so the list holds plain metadata pointers.
std::mutex s_RefusedLock;
dynamic_array<const Class*> s_Refused(kMemMono);

// Matches this exact class only; derived classes are covered because FindNativeBackedClass asks
// for each base in turn.
bool IsMarkedRefused(const Class* klass)
{
    std::lock_guard<std::mutex> lock(s_RefusedLock);
    for (const Class* refused : s_Refused)
    {
        if (refused == klass)
            return true;
    }
    return false;
}

bool IsNativePointerKind(ElementKind kind)
{
    return kind == kElementI || kind == kElementU || kind == kElementPtr || kind == kElementFnPtr;
}

// The class (or a base) that holds native data of its own, or null.
const Class* FindNativeBackedClass(const Class* klass)
{
    // Goes from the class itself towards its root, so the most derived class that holds native
    // data is the one named in the error.
    for (const Class* c = klass; c != nullptr; c = c->GetParent())
    {
        if (IsMarkedRefused(c))
            return c;
        // A finalizer gives back what the object holds (native fields are
        // often plain 64-bit integers): the class that brought it in answers.
        if (c->HasFinalizer() && (c->GetParent() == nullptr || !c->GetParent()->HasFinalizer()))
            return c;
        for (const Field* field : c->GetFields())
        {
            if (!field->IsStatic() && IsNativePointerKind(field->GetKind()))
                return c;
        }
    }
    return nullptr;
}

// The reason is appended straight after the class name, so it has to begin with a space.
[[noreturn]] void RaiseNotCopyable(const Class* klass, const char* reason)
{
    core::string message(kMemTempAlloc);
    message = "Objects of class ";
    message += klass->GetFullName();
    message += reason;
    Raise<NotSupportedException>(message.c_str());
}

// Takes a share in each non-null reference already copied to the given offsets. The shift is for
// offsets counted from an object's start when base points past its header; it is added to the
// pointer last, so a negative shift does not mix with the unsigned offset.
void RetainAt(unsigned char* base, const dynamic_array<uint32_t>& offsets, int32_t shift)
{
    for (uint32_t offset : offsets)
    {
        if (Object* object = *reinterpret_cast<Object**>(base + offset + shift))
            object->Retain();
    }
}

Ref<Object> CloneArray(ArrayBase* source)
{
    const Class* elementClass = source->GetElementClass();
    Ref<ArrayBase> copy = ArrayBase::Create(elementClass, source->GetLength());
    // Widened before multiplying, so a large array's byte count does not overflow 32 bits.
    const size_t bytes = static_cast<size_t>(source->GetLength()) * source->GetElementSize();
    if (bytes == 0)
        return copy;
    std::memcpy(copy->GetData(), source->GetData(), bytes);
    unsigned char* data = static_cast<unsigned char*>(copy->GetData());
    // Elements of a class that is not a value type are references themselves, so each slot is one
    // pointer to retain.
    if (!elementClass->IsValueType())
    {
        Object** slots = reinterpret_cast<Object**>(data);
        for (int32_t i = 0; i < copy->GetLength(); ++i)
        {
            if (Object* object = slots[i])
                object->Retain();
        }
        return copy;
    }
    // A value's reference offsets count the box header.
    const dynamic_array<uint32_t>& offsets = elementClass->GetReferenceOffsets();
    if (!offsets.empty())
    {
        // With 24-byte elements and a reference at offset 24 of the boxed form, element 2 has its
        // reference at 48 + 24 - 16 = 56 bytes into the data.
        for (int32_t i = 0; i < copy->GetLength(); ++i)
            RetainAt(data + static_cast<size_t>(i) * copy->GetElementSize(), offsets, -16);
    }
    return copy;
}
} // namespace

void RefuseMemberwiseClone(const Class* klass)
{
    std::lock_guard<std::mutex> lock(s_RefusedLock);
    // A class marked twice is listed twice, which changes nothing, as the search stops at the
    // first match.
    s_Refused.push_back(klass);
}

Ref<Object> MemberwiseClone(Object* source)
{
    if (source == nullptr)
        RaiseNullReferenceException(nullptr);
    const Class* klass = source->GetClass();
    // Boxes, arrays and strings are handled before the native data check, so that check does not
    // apply to them.
    if (klass->IsValueType())
        return klass->Box(UnboxAddress(source));
    if (klass->IsArray())
        return CloneArray(static_cast<ArrayBase*>(source));
    if (klass == String::StaticClass())
    {
        const String* text = static_cast<const String*>(source);
        return String::CreateFromUTF16(text->GetChars(), text->GetLength());
    }
    if (const Class* nativeBacked = FindNativeBackedClass(klass))
    {
        if (nativeBacked == klass)
            RaiseNotCopyable(klass, " hold native data of their own and cannot be copied member-wise.");
        RaiseNotCopyable(klass, (core::string(" hold native data of their own (through ", kMemTempAlloc) + nativeBacked->GetFullName() +
                                 ") and cannot be copied member-wise.")
                                    .c_str());
    }
    Ref<Object> copy = klass->CreateInstance();
    // The field offsets used below are those of klass, so an instance of another class could not
    // be filled with them.
    if (copy == nullptr || copy->GetClass() != klass)
        RaiseNotCopyable(klass, " have no default form to copy into.");

    unsigned char* to = reinterpret_cast<unsigned char*>(copy.Get());
    const unsigned char* from = reinterpret_cast<const unsigned char*>(source);
    // What the copy's constructor stored in its reference fields goes first;
    // then every field takes the source's bytes, and each reference copied
    // counts once more.
    const dynamic_array<uint32_t>& offsets = klass->GetReferenceOffsets();
    for (uint32_t offset : offsets)
    {
        Object*& slot = *reinterpret_cast<Object**>(to + offset);
        if (Object* old = slot)
        {
            // Emptied before the release, so the copy does not name an object that may be gone by
            // then.
            slot = nullptr;
            old->Release();
        }
    }
    for (const Class* c = klass; c != nullptr; c = c->GetParent())
    {
        for (const Field* field : c->GetFields())
        {
            // Only described instance fields are copied, not the whole block, which leaves the
            // copy's own header and interface table pointers as its constructor set them.
            if (!field->IsStatic() && field->GetSize() != 0)
                std::memcpy(to + field->GetOffset(), from + field->GetOffset(), field->GetSize());
        }
    }
    // Must follow the copying: before it the slots were empty, and without it both objects would
    // release a reference that was counted once.
    RetainAt(to, offsets, 0);
    return copy;
}

} // namespace managed
