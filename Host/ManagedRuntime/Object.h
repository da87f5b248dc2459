#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace managed
{

class Class;
class String;
template <class T> class Ref;
template <class T> class ClassBuilder;

// Bits of an object's flags word (the last four bytes of the header).
enum ObjectFlags : uint32_t
{
    kObjectFinalized = 1u << 0,       // the finalizer ran, or never will
    kObjectFinalizerQueued = 1u << 1, // waiting for the main thread to finalize it
    kObjectHasWeakHandles = 1u << 2,  // some weak GC handle may name it
    kObjectWalkMarked = 1u << 3,      // reached by the live-object walk in progress
    kObjectStaticRoot = 1u << 4,      // holds a class's static fields
};

// System.Object: the 16-byte header every managed object starts with. The C++
// virtual table pointer stands in for the class pointer (GetClass reads the
// class through it), then the reference count, then the flags word; the first
// field of every derived class sits at offset 16.
//
// Objects are made only by New<T> (New.h) and freed by the runtime when their
// count drops to zero or when the cycle collector finds them unreachable.
class Object
{
public:
    using Base = void;

    static const Class* StaticClass();
    static void Describe(ClassBuilder<Object>& d);
    virtual const Class* GetClass() const;

    // System.Object::ToString: the class's full name.
    virtual Ref<String> ToString();
    // Reference equality.
    virtual bool Equals(Object* other);
    // The identity hash; it never changes for the life of the object.
    virtual int32_t GetHashCode();
    // Runs once, on the main thread, when the object is found unreachable. An
    // override may store `this` somewhere again; the object then lives on, but
    // is never finalized again.
    virtual void Finalize() {}

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    uint32_t GetFlags() const { return m_Flags.load(std::memory_order_relaxed); }

    void Retain() const noexcept { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            OnLastReference();
    }
    // Retains unless the count already reached zero (the object is dying).
    bool TryRetain() const noexcept;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The count starts at one: New<T> adopts that reference, so a constructor
    // may hand `this` around without being freed under its own feet.
    Object() noexcept : m_RefCount(1), m_Flags(0) {}

protected:
    virtual ~Object();

private:
    friend class ObjectHeap;
    friend struct ObjectInternals;

    void OnLastReference() const noexcept;

    mutable std::atomic<int32_t> m_RefCount;
    mutable std::atomic<uint32_t> m_Flags;
};

static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(std::atomic<uint32_t>) == 4, "the header packs two 32-bit words");
static_assert(sizeof(Object) == 16 && alignof(Object) == 8, "the header takes 16 bytes; the first field sits at 16");

} // namespace managed

// Declares the metadata of a managed class: its base (single inheritance from
// managed::Object or one of its subclasses), StaticClass, GetClass and the
// Describe function that states names, fields and methods. Define the class
// with MANAGED_CLASS_DEFINE(Type) in one .cpp file.
#define MANAGED_CLASS(Type, BaseType)                                                                                                      \
public:                                                                                                                                    \
    using Base = BaseType;                                                                                                                 \
    static const ::managed::Class* StaticClass();                                                                                          \
    const ::managed::Class* GetClass() const override                                                                                      \
    {                                                                                                                                      \
        static_assert(std::is_base_of_v<BaseType, Type> && std::is_base_of_v<::managed::Object, BaseType>,                                \
                      "MANAGED_CLASS(" #Type ", " #BaseType "): the base must be a managed C++ base of the class");                        \
        return StaticClass();                                                                                                              \
    }                                                                                                                                      \
    static void Describe(::managed::ClassBuilder<Type>& d);

// A managed value type (struct) written as a plain C++ struct: it holds only
// plain data and Ref<T> fields, and zero bytes are its default value.
#define MANAGED_STRUCT(Type)                                                                                                               \
    static const ::managed::Class* StaticClass();                                                                                          \
    static void Describe(::managed::ClassBuilder<Type>& d);

// A managed interface: a data-free abstract base listed after the object base.
// Its table pointer takes 8 bytes right after the base class's fields, so a
// class whose field offsets are fixed declares its fields in a base class of
// its own and the interfaces on the class that derives from it.
#define MANAGED_INTERFACE(Type)                                                                                                            \
public:                                                                                                                                    \
    static const ::managed::Class* StaticClass();                                                                                          \
    static void Describe(::managed::ClassBuilder<Type>& d);

// Holds a field offset the engine relies on. Use it inside a member function
// of the class (private members are in reach there).
#define MANAGED_ASSERT_OFFSET(Type, member, offset)                                                                                        \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(                                 \
        offsetof(Type, member) == (offset), #Type "::" #member " must sit at offset " #offset);                                            \
    _Pragma("GCC diagnostic pop")
