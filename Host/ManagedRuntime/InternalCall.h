#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

#include "Runtime/Utilities/CoreString.h"

namespace managed
{

// ---- Argument kinds ----

// The calling shape of a native function as text: the result's kind, then the
// parameters' kinds in parentheses ("i4(p,r4)"). Kinds: v void, b bool,
// c char16_t, i1 u1 i2 u2 i4 u4 i8 u8 integers, r4 r8 floating point, p any
// pointer or reference (objects, strings, by-reference values), s<bytes> a
// struct passed by value; an enum takes its underlying type's kind.
template <class T> constexpr const char* InternalCallKind();

template <class F> struct InternalCallKinds;
template <class R, class... A> struct InternalCallKinds<R(A...)>
{
    static core::string Get();
};

// ---- The table that slots resolve against ----

struct InternalCallEntry
{
    const void* function;
    const char* kinds; // text of InternalCallKinds, owned by the table
};

// Stores a native function under its registered name (namespace-qualified
// class, "::", method name; no parameter list). A later registration under
// the same name replaces the earlier one.
void AddInternalCall(const char* name, const void* function, const char* kinds);
template <class F> void AddInternalCall(const char* name, F* function)
{
    AddInternalCall(name, reinterpret_cast<const void*>(function), InternalCallKinds<F>::Get().c_str());
}
// Resolves a signature text: the whole text first, then the text cut before
// its first '('. False when neither is registered.
bool FindInternalCall(const char* signature, InternalCallEntry* entry);
void RemoveInternalCall(const char* name);

// ---- Slots ----

// One wrapper's slot: its full signature text and, once resolved, its native
// function. Every slot is listed from construction (make slots static, at
// namespace or class scope) so that ResolveAllInternalCalls sees them all.
// Tries to resolve every listed slot; returns how many could not be, and adds
// their signature texts to `missing` when given (one per line).
size_t ResolveAllInternalCalls(core::string* missing);
size_t GetInternalCallSlotCount();

class InternalCallSlotBase
{
public:
    const char* GetSignature() const { return m_Signature; }
    const char* GetKinds() const { return m_Kinds.c_str(); }
    bool IsResolved() const { return m_Function.load(std::memory_order_acquire) != nullptr; }
    // Resolves the slot unless it is resolved; false when the table has no
    // function for the text or the function's kinds differ. Never raises.
    bool TryResolve();

    InternalCallSlotBase(const InternalCallSlotBase&) = delete;
    InternalCallSlotBase& operator=(const InternalCallSlotBase&) = delete;

protected:
    InternalCallSlotBase(const char* signature, core::string kinds);
    ~InternalCallSlotBase();

    // The function, resolving it on first use. Raises
    // System.MissingMethodException with the signature text when it cannot
    // be resolved; nothing is cached then, so the next call tries again.
    const void* Get()
    {
        const void* function = m_Function.load(std::memory_order_acquire);
        return function ? function : Resolve();
    }

private:
    friend struct InternalCallSlotList;
    friend size_t ResolveAllInternalCalls(core::string* missing);
    const void* Resolve();

    const char* m_Signature;
    core::string m_Kinds;
    std::atomic<const void*> m_Function{nullptr};
    InternalCallSlotBase* m_Previous = nullptr;
    InternalCallSlotBase* m_Next = nullptr;
};

template <class F> class InternalCallSlot;

// static InternalCallSlot<int32_t(Object*)> s_GetInstanceID("VeltoEngine.Object::GetInstanceID(VeltoEngine.Object)");
// ... return s_GetInstanceID(self);
template <class R, class... A> class InternalCallSlot<R(A...)> : public InternalCallSlotBase
{
public:
    explicit InternalCallSlot(const char* signature) : InternalCallSlotBase(signature, InternalCallKinds<R(A...)>::Get()) {}

    R operator()(A... args) { return reinterpret_cast<R (*)(A...)>(const_cast<void*>(Get()))(args...); }
    // The function itself (resolving it; raises as the call would).
    R (*Function())(A...) { return reinterpret_cast<R (*)(A...)>(const_cast<void*>(Get())); }
};

// ---- Kind texts ----

namespace internal_call_detail
{
template <class T> constexpr bool kIsStruct = std::is_class_v<T> || std::is_union_v<T>;
void AppendStructKind(core::string& text, size_t size);
} // namespace internal_call_detail

template <class T> constexpr const char* InternalCallKind()
{
    using D = std::remove_cv_t<T>;
    if constexpr (std::is_reference_v<T> || std::is_pointer_v<D> || std::is_null_pointer_v<D>)
        return "p";
    else if constexpr (std::is_enum_v<D>)
        return InternalCallKind<std::underlying_type_t<D>>();
    else if constexpr (std::is_void_v<D>)
        return "v";
    else if constexpr (std::is_same_v<D, bool>)
        return "b";
    else if constexpr (std::is_same_v<D, char16_t>)
        return "c";
    else if constexpr (std::is_floating_point_v<D>)
        return sizeof(D) == 4 ? "r4" : "r8";
    else if constexpr (std::is_integral_v<D>)
    {
        if constexpr (std::is_signed_v<D>)
            return sizeof(D) == 1 ? "i1" : sizeof(D) == 2 ? "i2" : sizeof(D) == 4 ? "i4" : "i8";
        else
            return sizeof(D) == 1 ? "u1" : sizeof(D) == 2 ? "u2" : sizeof(D) == 4 ? "u4" : "u8";
    }
    else
        return "s";
}

template <class T> void AppendInternalCallKind(core::string& text)
{
    using D = std::remove_cv_t<T>;
    if constexpr (!std::is_reference_v<T> && internal_call_detail::kIsStruct<D>)
        internal_call_detail::AppendStructKind(text, sizeof(D));
    else
        text += InternalCallKind<T>();
}

template <class R, class... A> core::string InternalCallKinds<R(A...)>::Get()
{
    core::string text;
    AppendInternalCallKind<R>(text);
    text += "(";
    size_t index = 0;
    ((text += (index++ == 0 ? "" : ","), AppendInternalCallKind<A>(text)), ...);
    (void)index;
    text += ")";
    return text;
}

} // namespace managed
