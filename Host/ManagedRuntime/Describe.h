#pragma once

// What a managed class's Describe function uses. Include it only in the .cpp
// file that defines a class's Describe (or in a generic class's header).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{

// ---- Building blocks shared by every ClassBuilder<T> ----

class FieldBuilder
{
public:
    explicit FieldBuilder(Field& field) : m_Field(field) {}
    FieldBuilder& Attribute(const Class* attributeClass, const char* text = nullptr);
    template <class A> FieldBuilder& Attribute(const char* text = nullptr) { return Attribute(ClassOf<A>::Get(), text); }
    // VeltoEngine.SerializeField.
    FieldBuilder& SerializeField();
    // VeltoEngine.Serialization.FormerlySerializedAsAttribute with the old name.
    FieldBuilder& FormerlySerializedAs(const char* oldName);
    Field& GetField() { return m_Field; }

private:
    Field& m_Field;
};

class MethodBuilder
{
public:
    explicit MethodBuilder(Method& method) : m_Method(method) {}
    // Parameter names, in order.
    MethodBuilder& Params(std::initializer_list<const char*> names);
    // Marks a by-reference parameter as an out parameter.
    MethodBuilder& Out(int parameterIndex);
    MethodBuilder& Attribute(const Class* attributeClass, const char* text = nullptr);
    template <class A> MethodBuilder& Attribute(const char* text = nullptr) { return Attribute(ClassOf<A>::Get(), text); }
    Method& GetMethod() { return m_Method; }

private:
    Method& m_Method;
};

class ClassBuilderCore
{
public:
    explicit ClassBuilderCore(Class& klass) : m_Class(klass) {}

    Class& GetClass() { return m_Class; }

protected:
    void SetName(const char* nameSpace, const char* name, const char* assemblyFileName);
    void SetFlags(uint32_t flags) { m_Class.m_Flags |= flags; }
    void SetDeclaringType(const Class* outer);
    void AddAttribute(const Class* attributeClass, const char* text);
    void AddInterface(const Class* interfaceClass, int32_t offset);
    Field& AddField(const char* name, const Class* fieldClass, uint32_t flags, int32_t offset, uint32_t size, uint32_t alignment);
    Method& AddMethod(const char* name, uint32_t flags, const TypeRef& returnType, MethodThunk thunk);
    void AddParameter(Method& method, const TypeRef& type);
    void SetCheckedTargetThunk(Method& method, MethodThunk thunk);
    void SetGenericInstance(const Class* definition, const Class* const* arguments, size_t count);
    void SetKind(ElementKind kind) { m_Class.m_Kind = kind; }
    void SetParent(const Class* parent) { m_Class.m_Parent = parent; }
    void SetObjectLayout(uint32_t instanceSize) { m_Class.m_InstanceSize = instanceSize; }
    void SetValueLayout(uint32_t valueSize, uint32_t alignment);
    void SetEnumBase(const Class* underlying);
    void AddEnumDefinedValues(int64_t first, int64_t last);
    void SetCreate(CreateInstanceFunction create) { m_Class.m_Create = create; }
    void SetBox(BoxFunction box) { m_Class.m_Box = box; }
    void SetHasFinalizer(bool hasFinalizer) { m_Class.m_HasFinalizer = hasFinalizer; }
    void SetConstructArray(ConstructArrayFunction construct) { m_Class.m_ConstructArray = construct; }
    void SetDelegateBinder(DelegateBinder binder) { m_Class.m_DelegateBinder = binder; }
    // A copy of the text that lives as long as the class (for made-up names).
    static const char* InternName(const char* text);
    // An accessor's parameter names: the index names, then "value" for a setter.
    static void NameAccessorParameters(Method& method, std::initializer_list<const char*> indexNames, bool setter);
    friend class PropertyBuilder;
    // Checks the description (a name was given) and lists the class among
    // the described classes.
    void Finish();
    // The object header must start the object: references and interface
    // lookups take the object's start for its header.
    void CheckHeaderAtStart(int32_t objectBaseOffset);

    Class& m_Class;
};

namespace describe_detail
{

template <class T> constexpr bool kIsObject = std::is_base_of_v<Object, T>;
template <class T> constexpr bool kIsInterface = std::is_base_of_v<Interface, T> && !std::is_base_of_v<Object, T>;

template <class T> struct IsRef : std::false_type
{
};
template <class T> struct IsRef<Ref<T>> : std::true_type
{
    using Target = T;
};

template <class T> Ref<Object> CreateDefault()
{
    return New<T>();
}

template <class T> Ref<Object> BoxDefault(const void* value)
{
    return Box<T>(*static_cast<const T*>(value));
}

// Where the base B sits inside T.
template <class T, class B> int32_t BaseOffset()
{
    alignas(T) static unsigned char probe[sizeof(T)];
    T* object = reinterpret_cast<T*>(probe);
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(static_cast<B*>(object)) - probe);
}

// Byte offset of a data member inside T.
template <class T, class F> int32_t MemberOffset(F T::*member)
{
    static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "data member pointers hold their offset");
    return static_cast<int32_t>(std::bit_cast<std::ptrdiff_t>(member));
}

// Object* of a reference-typed argument or target, checked against U.
void CheckArgumentClass(Object* object, const Class* expected);

template <class U> U* ObjectAs(void* pointer)
{
    Object* object = static_cast<Object*>(pointer);
    if (!object)
        return nullptr;
    // The object's own class is the common case and needs no walk.
    const Class* expected = ClassOf<U>::Get();
    if (object->GetClass() != expected)
        CheckArgumentClass(object, expected);
    if constexpr (kIsObject<U>)
        return static_cast<U*>(object);
    else
        return InterfaceOf<U>(object);
}

// How one parameter of C++ type P is read from its argument pointer.
template <class P> struct Argument
{
    using D = std::remove_cvref_t<P>;
    static constexpr bool kByRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

    static decltype(auto) Get(void* pointer)
    {
        if constexpr (kByRef)
            return *static_cast<D*>(pointer);
        else if constexpr (IsRef<D>::value)
        {
            Object* object = static_cast<Object*>(pointer);
            if (object)
                CheckArgumentClass(object, ClassOf<typename IsRef<D>::Target>::Get());
            return Ref<typename IsRef<D>::Target>::FromObject(object);
        }
        else if constexpr (std::is_pointer_v<D> && (kIsObject<std::remove_pointer_t<D>> || kIsInterface<std::remove_pointer_t<D>>))
            return ObjectAs<std::remove_pointer_t<D>>(pointer);
        else
            return static_cast<const D&>(*static_cast<const D*>(pointer));
    }

    static TypeRef Type()
    {
        TypeRef type;
        type.klass = ClassOf<D>::Get();
        type.byRef = kByRef ? 1 : 0;
        return type;
    }
};

template <class R> Ref<Object> Result(R&& result)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (IsRef<D>::value)
        return Ref<Object>::FromObject(result.GetObject());
    else if constexpr (std::is_pointer_v<D> && kIsObject<std::remove_pointer_t<D>>)
        return Ref<Object>(result);
    else
        return Box<D>(result);
}

template <class R> TypeRef ReturnType()
{
    TypeRef type;
    type.klass = ClassOf<std::remove_cvref_t<R>>::Get();
    return type;
}

template <class C> C* Target(void* target)
{
    if (!target)
        RaiseNullReferenceException();
    if constexpr (kIsObject<C> || kIsInterface<C>)
        return ObjectAs<C>(target);
    else
        return static_cast<C*>(target);
}

template <class F> struct Function;

template <class R, class... A> struct Function<R (*)(A...)>
{
    using Return = R;
    static constexpr bool kStatic = true;
    static constexpr size_t kArity = sizeof...(A);
    template <auto Fn, size_t... I> static Ref<Object> Call(void*, void** args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            Fn(Argument<A>::Get(args[I])...);
            return nullptr;
        }
        else
        {
            return Result<R>(Fn(Argument<A>::Get(args[I])...));
        }
    }
    template <auto Fn> static Ref<Object> Thunk(void* target, void** args)
    {
        return Call<Fn>(target, args, std::index_sequence_for<A...>());
    }
    template <class Add> static void ForEachParameter(Add&& add) { (add(Argument<A>::Type()), ...); }
};

template <class R, class... A> struct Function<R (*)(A...) noexcept> : Function<R (*)(A...)>
{
};

template <class R, class C, class... A> struct MemberFunction
{
    using Return = R;
    static constexpr bool kStatic = false;
    template <auto Fn, size_t... I> static Ref<Object> Call(void* target, void** args, std::index_sequence<I...>)
    {
        C* self = Target<C>(target);
        if constexpr (std::is_void_v<R>)
        {
            (self->*Fn)(Argument<A>::Get(args[I])...);
            return nullptr;
        }
        else
        {
            return Result<R>((self->*Fn)(Argument<A>::Get(args[I])...));
        }
    }
    template <auto Fn> static Ref<Object> Thunk(void* target, void** args)
    {
        return Call<Fn>(target, args, std::index_sequence_for<A...>());
    }
    // For a target already known to be a C (a class's object): no checks.
    template <auto Fn, size_t... I> static Ref<Object> CallChecked(void* target, void** args, std::index_sequence<I...>)
    {
        C* self = static_cast<C*>(static_cast<Object*>(target));
        if constexpr (std::is_void_v<R>)
        {
            (self->*Fn)(Argument<A>::Get(args[I])...);
            return nullptr;
        }
        else
        {
            return Result<R>((self->*Fn)(Argument<A>::Get(args[I])...));
        }
    }
    template <auto Fn> static Ref<Object> CheckedTargetThunk(void* target, void** args)
    {
        return CallChecked<Fn>(target, args, std::index_sequence_for<A...>());
    }
    static constexpr bool kHasCheckedTargetThunk = kIsObject<std::remove_cv_t<C>>;
    template <class Add> static void ForEachParameter(Add&& add) { (add(Argument<A>::Type()), ...); }
};

template <class R, class C, class... A> struct Function<R (C::*)(A...)> : MemberFunction<R, C, A...>
{
};
template <class R, class C, class... A> struct Function<R (C::*)(A...) const> : MemberFunction<R, const C, A...>
{
};
template <class R, class C, class... A> struct Function<R (C::*)(A...) noexcept> : MemberFunction<R, C, A...>
{
};
template <class R, class C, class... A> struct Function<R (C::*)(A...) const noexcept> : MemberFunction<R, const C, A...>
{
};

// A free function whose first parameter is the target, as an instance method
// of the target's class.
template <class F> struct TargetFirstFunction;

template <class R, class S, class... A> struct TargetFirstFunction<R (*)(S*, A...)>
{
    using Return = R;
    static constexpr bool kStatic = false;
    template <auto Fn, size_t... I> static Ref<Object> Call(void* target, void** args, std::index_sequence<I...>)
    {
        S* self = Target<std::remove_cv_t<S>>(target);
        if constexpr (std::is_void_v<R>)
        {
            Fn(self, Argument<A>::Get(args[I])...);
            return nullptr;
        }
        else
        {
            return Result<R>(Fn(self, Argument<A>::Get(args[I])...));
        }
    }
    template <auto Fn> static Ref<Object> Thunk(void* target, void** args)
    {
        return Call<Fn>(target, args, std::index_sequence_for<A...>());
    }
    template <class Add> static void ForEachParameter(Add&& add) { (add(Argument<A>::Type()), ...); }
};

// The type of a pointer to a member of T with the given signature (a type
// no pointer converts to when T is no class).
template <class Signature, class T, bool = std::is_class_v<T>> struct MemberPointerOf
{
    using Type = Signature T::*;
};
template <class Signature, class T> struct MemberPointerOf<Signature, T, false>
{
    struct Never;
    using Type = Never*;
};

template <class T> void DescribeOf(ClassBuilder<T>& d)
{
    if constexpr (std::is_enum_v<T>)
        ClassOf<T>::Describe(d);
    else
        T::Describe(d);
}

} // namespace describe_detail

// Picks one of a set of overloaded functions by its signature, where a
// function is expected as a value:
//
//   Overload<Ref<String>(int32_t) const>(&Formatter::Format)
//
// Describe functions name the signature directly instead (see Method); this
// form serves an overloaded member a class inherits, and fails when the
// overloads include a member template.
template <class Signature, class C> constexpr Signature C::*Overload(Signature C::*member)
{
    return member;
}
template <class Signature> constexpr Signature* Overload(Signature* function)
{
    return function;
}

// What Property states beyond the accessor methods' names and flags.
class PropertyBuilder
{
public:
    PropertyBuilder(Method* getter, Method* setter) : m_Getter(getter), m_Setter(setter) {}
    // The index parameters of an indexer ("Item"): the getter takes them, the
    // setter takes them before "value".
    PropertyBuilder& Params(std::initializer_list<const char*> indexNames);
    // The setter's access when it differs from the getter's (kMethodFamily
    // for a protected setter).
    PropertyBuilder& SetterAccess(uint32_t access);
    Method* GetGetter() { return m_Getter; }
    Method* GetSetter() { return m_Setter; }

private:
    Method* m_Getter;
    Method* m_Setter;
};

// What a class's Describe function states about it:
//
//   void Player::Describe(managed::ClassBuilder<Player>& d)
//   {
//       d.Name("Game", "Player", "Game.dll").Serializable();
//       d.Field("m_Health", &Player::m_Health, managed::kFieldPrivate).SerializeField();
//       d.Method<&Player::Heal>("Heal").Params({"amount"});
//       d.Property<&Player::GetHealth, &Player::SetHealth>("Health");
//   }
template <class T> class ClassBuilder : public ClassBuilderCore
{
public:
    explicit ClassBuilder(Class& klass) : ClassBuilderCore(klass) {}

    ClassBuilder& Name(const char* nameSpace, const char* name, const char* assemblyFileName)
    {
        SetName(nameSpace, name, assemblyFileName);
        return *this;
    }
    // Type-attribute bits added to the defaults (public; abstract for C++
    // abstract classes; sealed for value types; interface for interfaces).
    ClassBuilder& Flags(uint32_t typeAttributes)
    {
        SetFlags(typeAttributes);
        return *this;
    }
    ClassBuilder& Serializable() { return Flags(kTypeSerializable); }
    ClassBuilder& Kind(ElementKind kind)
    {
        SetKind(kind);
        return *this;
    }
    // An enumeration's defined members, as a value or an inclusive range of
    // values (System.Enum.IsDefined answers from them).
    ClassBuilder& Defines(int64_t value) { return Defines(value, value); }
    ClassBuilder& Defines(int64_t first, int64_t last)
    {
        static_assert(std::is_enum_v<T>, "only enumerations define members");
        AddEnumDefinedValues(first, last);
        return *this;
    }
    template <class Outer> ClassBuilder& NestedIn()
    {
        SetDeclaringType(ClassOf<Outer>::Get());
        return *this;
    }
    ClassBuilder& Attribute(const Class* attributeClass, const char* text = nullptr)
    {
        AddAttribute(attributeClass, text);
        return *this;
    }
    template <class A> ClassBuilder& Attribute(const char* text = nullptr) { return Attribute(ClassOf<A>::Get(), text); }
    // How a delegate class binds a described method (DelegateOf sets it).
    ClassBuilder& BindsDelegates(DelegateBinder binder)
    {
        SetDelegateBinder(binder);
        return *this;
    }
    template <class I> ClassBuilder& Implements()
    {
        static_assert(std::is_base_of_v<I, T>, "the class must derive from the interface");
        AddInterface(ClassOf<I>::Get(), describe_detail::BaseOffset<T, I>());
        return *this;
    }
    // A generic instance ("List`1" of its arguments): names come from the
    // generic definition.
    ClassBuilder& GenericInstanceOf(const Class* definition, std::initializer_list<const Class*> arguments)
    {
        SetGenericInstance(definition, arguments.begin(), arguments.size());
        return *this;
    }
    ClassBuilder& GenericInstanceOf(const Class* definition, const dynamic_array<const Class*>& arguments)
    {
        SetGenericInstance(definition, arguments.data(), arguments.size());
        return *this;
    }

    // An instance field; its managed type is the C++ member's type (Ref<U> for
    // references, void* for native pointers).
    template <class F, class C> FieldBuilder Field(const char* name, F C::*member, uint32_t flags)
    {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the class or a base");
        F T::*own = member;
        int32_t offset = describe_detail::MemberOffset<T, F>(own) + (describe_detail::kIsObject<T> ? 0 : 16);
        return FieldBuilder(AddField(name, ClassOf<std::remove_cv_t<F>>::Get(), flags & ~kFieldStatic, offset, sizeof(F), alignof(F)));
    }
    // The one field of a fixed-size buffer struct: "FixedElementField", of the
    // element type, covering the whole C++ array (the struct's value size is
    // capacity x element size). The field holding the buffer carries
    // FixedBufferAttribute.
    template <class E, size_t N, class C> FieldBuilder FixedElementField(E (C::*member)[N])
    {
        E(T::*own)[N] = member;
        int32_t offset = describe_detail::MemberOffset<T, E[N]>(own) + (describe_detail::kIsObject<T> ? 0 : 16);
        return FieldBuilder(AddField("FixedElementField", ClassOf<std::remove_cv_t<E>>::Get(), kFieldPublic, offset, sizeof(E) * N, alignof(E)));
    }
    // A field holding native data the managed side sees as System.IntPtr.
    template <class F, class C> FieldBuilder NativeField(const char* name, F C::*member, uint32_t flags)
    {
        static_assert(sizeof(F) == sizeof(void*), "native fields are pointer-sized");
        F T::*own = member;
        int32_t offset = describe_detail::MemberOffset<T, F>(own) + (describe_detail::kIsObject<T> ? 0 : 16);
        return FieldBuilder(AddField(name, ClassOf<void*>::Get(), flags & ~kFieldStatic, offset, sizeof(F), alignof(F)));
    }
    // A static field: a member of the class's statics object H (Statics.h).
    template <class F, class H> FieldBuilder StaticField(const char* name, F H::*member, uint32_t flags)
    {
        ::managed::Field& field = AddField(name, ClassOf<std::remove_cv_t<F>>::Get(), flags | kFieldStatic,
                                           describe_detail::MemberOffset<H, F>(member), sizeof(F), alignof(F));
        SetStaticsClass(field, ClassOf<H>::Get());
        return FieldBuilder(field);
    }

    // A method: a member function (instance method), a static member function
    // or a free function (static method). Its thunk is made here. One of a
    // set of overloads is named by its signature first:
    //
    //   d.Method<&Player::Heal>("Heal");
    //   d.Method<Ref<StringBuilder>(const String*), &StringBuilder::Append>("Append");
    //   d.Method<int32_t() const, &Counter::Get>("Get");
    //   d.Method<double(double), &Math::Abs>("Abs");
    template <auto Fn> MethodBuilder Method(const char* name, uint32_t flags = kMethodPublic)
    {
        return AddMethodOf<describe_detail::Function<decltype(Fn)>, Fn>(name, flags);
    }
    template <class Signature, typename describe_detail::MemberPointerOf<Signature, T>::Type Fn>
    MethodBuilder Method(const char* name, uint32_t flags = kMethodPublic)
    {
        return Method<Fn>(name, flags);
    }
    template <class Signature, Signature* Fn> MethodBuilder Method(const char* name, uint32_t flags = kMethodPublic)
    {
        return Method<Fn>(name, flags);
    }
    // An instance method implemented by a free (or static member) function
    // taking the target first, for members kept outside the class.
    template <auto Fn> MethodBuilder TargetFirstMethod(const char* name, uint32_t flags = kMethodPublic)
    {
        return AddMethodOf<describe_detail::TargetFirstFunction<decltype(Fn)>, Fn>(name, flags);
    }
    template <class Signature, Signature* Fn> MethodBuilder TargetFirstMethod(const char* name, uint32_t flags = kMethodPublic)
    {
        return TargetFirstMethod<Fn>(name, flags);
    }

    // A property: its getter "get_<name>" and, when given, its setter
    // "set_<name>" (parameter "value"), both special-name methods with the
    // given flags (static when the accessors are).
    template <auto Getter, auto Setter = nullptr> PropertyBuilder Property(const char* name, uint32_t flags = kMethodPublic)
    {
        using GetterTraits = describe_detail::Function<decltype(Getter)>;
        core::string accessor(kMemTempAlloc);
        accessor = "get_";
        accessor += name;
        ::managed::Method* getter = &AddMethodOf<GetterTraits, Getter>(InternName(accessor.c_str()), flags | kMethodSpecialName).GetMethod();
        NameAccessorParameters(*getter, {}, false);
        ::managed::Method* setter = nullptr;
        if constexpr (!std::is_null_pointer_v<decltype(Setter)>)
        {
            using SetterTraits = describe_detail::Function<decltype(Setter)>;
            static_assert(GetterTraits::kStatic == SetterTraits::kStatic, "a property's accessors are both static or both instance");
            accessor = "set_";
            accessor += name;
            setter = &AddMethodOf<SetterTraits, Setter>(InternName(accessor.c_str()), flags | kMethodSpecialName).GetMethod();
            NameAccessorParameters(*setter, {}, true);
        }
        return PropertyBuilder(getter, setter);
    }

    void SetupDefaults()
    {
        using namespace describe_detail;
        if constexpr (kIsObject<T> || kIsInterface<T>)
            SetConstructArray(&ConstructArrayOf<Ref<T>>);
        else
            SetConstructArray(&ConstructArrayOf<T>);
        if constexpr (kIsObject<T>)
        {
            static_assert(std::is_same_v<typename T::Base, void> || std::is_base_of_v<typename T::Base, T>,
                          "the base named in MANAGED_CLASS must be a C++ base of the class");
            CheckHeaderAtStart(BaseOffset<T, Object>());
            SetObjectLayout(sizeof(T));
            if constexpr (!std::is_same_v<typename T::Base, void>)
                SetParent(ClassOf<typename T::Base>::Get());
            if constexpr (std::is_abstract_v<T>)
                SetFlags(kTypeAbstract);
            else if constexpr (requires { ::new (static_cast<void*>(nullptr)) T(); })
                SetCreate(&CreateDefault<T>);
            SetHasFinalizer(!std::is_same_v<decltype(&T::Finalize), void (Object::*)()>);
        }
        else if constexpr (kIsInterface<T>)
        {
            SetFlags(kTypeInterface | kTypeAbstract);
            SetObjectLayout(0);
        }
        else
        {
            static_assert(std::is_trivially_copyable_v<T> || std::is_copy_constructible_v<T>, "value types are copied into boxes");
            SetValueLayout(sizeof(T), alignof(T));
            SetKind(kElementValueType);
            SetBox(&BoxDefault<T>);
            SetFlags(kTypeSealed);
            if constexpr (std::is_enum_v<T>)
            {
                using U = std::underlying_type_t<T>;
                SetEnumBase(ClassOf<U>::Get());
                SetParent(GetEnumClass());
                AddField("value__", ClassOf<U>::Get(), kFieldPublic | kFieldSpecialName, 16, sizeof(U), alignof(U));
            }
            else
            {
                SetParent(GetValueTypeClass());
            }
        }
    }

    void FinishClass() { Finish(); }

private:
    template <class Traits, auto Fn> MethodBuilder AddMethodOf(const char* name, uint32_t flags)
    {
        uint32_t allFlags = flags | (Traits::kStatic ? static_cast<uint32_t>(kMethodStatic) : 0u);
        ::managed::Method& method =
            AddMethod(name, allFlags, describe_detail::ReturnType<typename Traits::Return>(), &Traits::template Thunk<Fn>);
        if constexpr (requires { requires Traits::kHasCheckedTargetThunk; })
            SetCheckedTargetThunk(method, &Traits::template CheckedTargetThunk<Fn>);
        Traits::ForEachParameter([&](const TypeRef& type) { AddParameter(method, type); });
        return MethodBuilder(method);
    }
    void SetStaticsClass(::managed::Field& field, const Class* statics);
};

template <class T> void ClassBuilder<T>::SetStaticsClass(::managed::Field& field, const Class* statics)
{
    field.m_StaticsClass = statics;
}

// Runs `body(user)` under the metadata lock.
void RunWithMetadataLock(void (*body)(void* user), void* user);

// Adds members to a class that is already described: a library built on a
// core class attaches its members when it registers (the class library
// attaches System.String's operations this way). Call it once per process,
// before other threads look at the class's members.
template <class T> void AttachMembers(void (*describe)(ClassBuilder<T>&))
{
    struct Job
    {
        void (*describe)(ClassBuilder<T>&);
        Class* klass;
    } job{describe, const_cast<Class*>(ClassOf<T>::Get())};
    RunWithMetadataLock(
        [](void* user)
        {
            Job& attach = *static_cast<Job*>(user);
            ClassBuilder<T> d(*attach.klass);
            attach.describe(d);
        },
        &job);
}

// Builds a class from its Describe function (what ClassSlot runs).
template <class T> void BuildClass(Class& klass)
{
    ClassBuilder<T> d(klass);
    d.SetupDefaults();
    describe_detail::DescribeOf<T>(d);
    d.FinishClass();
}

} // namespace managed

// Defines StaticClass of a class declared with MANAGED_CLASS, MANAGED_STRUCT or
// MANAGED_INTERFACE (in the .cpp file that defines its Describe).
#define MANAGED_CLASS_DEFINE(Type)                                                                                                         \
    const ::managed::Class* Type::StaticClass()                                                                                            \
    {                                                                                                                                      \
        static ::managed::ClassSlot s_Slot;                                                                                                \
        return s_Slot.Get(&::managed::BuildClass<Type>);                                                                                   \
    }

// Defines the class of an enum declared with MANAGED_ENUM.
#define MANAGED_ENUM_DEFINE(EnumType)                                                                                                      \
    const ::managed::Class* managed::ClassOf<EnumType>::Get()                                                                              \
    {                                                                                                                                      \
        static ::managed::ClassSlot s_Slot;                                                                                                \
        return s_Slot.Get(&::managed::BuildClass<EnumType>);                                                                               \
    }
