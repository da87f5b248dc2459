#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/CoreString.h"

// A device call kept as data: the operation and its arguments, so that it can
// be compared, written as text and performed again on any device
// (DispatchRecordedCall). Pointers and non-const references are kept as
// addresses; every other argument is copied.

// An argument kept as the address it pointed to.
struct GfxRecordedAddress
{
    uintptr_t value;
};

// How an argument of parameter type T is kept (Stored) and handed back (Load).
template <class T> struct GfxRecordedArgument
{
    static_assert(std::is_trivially_copyable_v<T>, "arguments passed by value must be plain data");
    using Stored = T;
    static Stored Store(const T& value) { return value; }
    static T Load(const void* bytes)
    {
        T value;
        std::memcpy(static_cast<void*>(&value), bytes, sizeof(T));
        return value;
    }
};

template <class T> struct GfxRecordedArgument<const T&>
{
    static_assert(std::is_trivially_copyable_v<T>, "arguments passed by const reference must be plain data");
    using Stored = T;
    static Stored Store(const T& value) { return value; }
    static const T& Load(const void* bytes) { return *static_cast<const T*>(bytes); }
};

template <class T> struct GfxRecordedArgument<T&>
{
    using Stored = GfxRecordedAddress;
    static Stored Store(const T& value) { return GfxRecordedAddress{reinterpret_cast<uintptr_t>(&value)}; }
    static T& Load(const void* bytes) { return *reinterpret_cast<T*>(GfxRecordedArgument<GfxRecordedAddress>::Load(bytes).value); }
};

template <class T> struct GfxRecordedArgument<T*>
{
    using Stored = GfxRecordedAddress;
    static Stored Store(T* value) { return GfxRecordedAddress{reinterpret_cast<uintptr_t>(value)}; }
    static T* Load(const void* bytes) { return reinterpret_cast<T*>(GfxRecordedArgument<GfxRecordedAddress>::Load(bytes).value); }
};

template <class T> struct GfxRecordedArgument<T* const> : GfxRecordedArgument<T*>
{
};

class GfxRecordedCall
{
public:
    GfxRecordedCall() = default;
    GfxRecordedCall(GfxOperation operation, int depth) : m_Operation(operation), m_Depth(depth) {}

    GfxOperation GetOperation() const { return m_Operation; }
    // 0 for a call from outside; one more for each call the device's own base
    // behaviour made while another recorded call ran.
    int GetDepth() const { return m_Depth; }
    int GetArgumentCount() const { return m_ArgumentCount; }
    const void* GetArgumentBytes(int index) const { return m_Bytes.data() + m_Offsets[index]; }
    uint32_t GetArgumentSize(int index) const { return m_Sizes[index]; }

    // The argument as the operation's parameter type P.
    template <class P> decltype(auto) Get(int index) const { return GfxRecordedArgument<P>::Load(GetArgumentBytes(index)); }

    template <class P, class A> void Append(const A& argument)
    {
        using Stored = typename GfxRecordedArgument<P>::Stored;
        const Stored stored = GfxRecordedArgument<P>::Store(argument);
        AppendBytes(&stored, sizeof(Stored), alignof(Stored));
    }

    // "SetViewport(0,0,64,32)".
    core::string ToText() const;

    friend bool operator==(const GfxRecordedCall& a, const GfxRecordedCall& b);
    friend bool operator!=(const GfxRecordedCall& a, const GfxRecordedCall& b) { return !(a == b); }

private:
    void AppendBytes(const void* bytes, size_t size, size_t alignment);

    GfxOperation m_Operation = kGfxOpInvalidateState;
    int m_Depth = 0;
    int m_ArgumentCount = 0;
    uint32_t m_Offsets[kGfxMaxOperationParameters] = {};
    uint32_t m_Sizes[kGfxMaxOperationParameters] = {};
    dynamic_array<uint8_t, 16> m_Bytes{kMemGfxDevice};
};

// Performs the call on the device with the recorded arguments (addresses as
// the same pointers and references).
void DispatchRecordedCall(GfxDevice& device, const GfxRecordedCall& call);

// Appends one kept argument as text.
void AppendRecordedArgumentText(core::string& out, const GfxRecordedAddress& value);
void AppendRecordedArgumentText(core::string& out, bool value);
void AppendRecordedArgumentText(core::string& out, float value);
void AppendRecordedArgumentText(core::string& out, int64_t value);
void AppendRecordedArgumentText(core::string& out, uint64_t value);
void AppendRecordedArgumentText(core::string& out, TextureID value);
void AppendRecordedArgumentText(core::string& out, ComputeBufferID value);
void AppendRecordedArgumentText(core::string& out, const RectInt& value);
void AppendRecordedArgumentText(core::string& out, const Matrix4x4f& value);
void AppendRecordedArgumentText(core::string& out, const Vector4f& value);
void AppendRecordedArgumentText(core::string& out, const ColorRGBAf& value);
// Other records: their bytes in hexadecimal, in braces.
void AppendRecordedBytesText(core::string& out, const void* bytes, size_t size);

template <class T> void AppendRecordedValueText(core::string& out, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        AppendRecordedArgumentText(out, value);
    else if constexpr (std::is_enum_v<T>)
        AppendRecordedArgumentText(out, static_cast<int64_t>(value));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        AppendRecordedArgumentText(out, static_cast<int64_t>(value));
    else if constexpr (std::is_integral_v<T>)
        AppendRecordedArgumentText(out, static_cast<uint64_t>(value));
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, GfxRecordedAddress> || std::is_same_v<T, TextureID> ||
                       std::is_same_v<T, ComputeBufferID> || std::is_same_v<T, RectInt> || std::is_same_v<T, Matrix4x4f> ||
                       std::is_same_v<T, Vector4f> || std::is_same_v<T, ColorRGBAf>)
        AppendRecordedArgumentText(out, value);
    else
        AppendRecordedBytesText(out, &value, sizeof(T));
}

// The parameter types of one operation, applied to a recorded call.
template <class... P> struct GfxRecordedSignature
{
    template <class Device, class Method> static void Invoke(Device& device, Method method, const GfxRecordedCall& call)
    {
        InvokeIndexed(device, method, call, std::index_sequence_for<P...>{});
    }

    static void AppendText(const GfxRecordedCall& call, core::string& out) { AppendTextIndexed(call, out, std::index_sequence_for<P...>{}); }

private:
    template <class Device, class Method, size_t... I>
    static void InvokeIndexed(Device& device, Method method, const GfxRecordedCall& call, std::index_sequence<I...>)
    {
        (device.*method)(call.Get<P>(static_cast<int>(I))...);
    }

    template <size_t... I> static void AppendTextIndexed(const GfxRecordedCall& call, core::string& out, std::index_sequence<I...>)
    {
        (AppendOne<P>(call, static_cast<int>(I), out), ...);
    }

    template <class Q> static void AppendOne(const GfxRecordedCall& call, int index, core::string& out)
    {
        using Stored = typename GfxRecordedArgument<Q>::Stored;
        if (index > 0)
            out += ',';
        Stored value;
        std::memcpy(static_cast<void*>(&value), call.GetArgumentBytes(index), sizeof(Stored));
        AppendRecordedValueText(out, value);
    }
};
