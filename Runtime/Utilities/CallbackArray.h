#pragma once

#include <cstdint>

// A fixed list of up to kMaxCallback callbacks of one signature, called in
// registration order. Each entry is either a plain function or a function that
// takes a user-data pointer as its first argument.
//
// Threads: there is no lock. Registration, unregistration and invocation of one
// array must stay on one thread at a time (in practice the main thread). A
// callback may unregister itself or any other entry, or register new entries,
// while the array is being invoked.
class CallbackArrayBase
{
public:
    static constexpr uint32_t kMaxCallback = 128;

    uint32_t GetCount() const { return m_Count; }
    bool IsInvoking() const { return m_Invoking != nullptr; }

protected:
    // Every function pointer type round-trips through this one.
    using ErasedFunction = void (*)();

    struct Entry
    {
        ErasedFunction function;
        void* userData;
        uint8_t withUserData;
    };

    constexpr CallbackArrayBase() = default;
    CallbackArrayBase(const CallbackArrayBase&) = delete;
    CallbackArrayBase& operator=(const CallbackArrayBase&) = delete;

    // Stores plainFunction when it is set, else functionWithUserData; a full
    // array logs an error and registers nothing.
    bool RegisterErased(ErasedFunction plainFunction, ErasedFunction functionWithUserData, void* userData);
    void UnregisterErased(ErasedFunction function, void* userData);
    bool IsRegisteredErased(ErasedFunction function, void* userData) const;

    // Marks the array as running for the lifetime of the scope; the outermost
    // scope compacts the entries cleared meanwhile.
    class InvokeScope
    {
    public:
        explicit InvokeScope(CallbackArrayBase& array);
        ~InvokeScope();
        InvokeScope(const InvokeScope&) = delete;
        InvokeScope& operator=(const InvokeScope&) = delete;

    private:
        CallbackArrayBase& m_Array;
        bool m_Outermost;
    };

    void CompactRemoved();

    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
    CallbackArrayBase* m_Invoking = nullptr;
    uint8_t m_Dirty = 0;
};

template <typename Signature> class CallbackArray;

// CallbackArray<void(int, float)>: callbacks void(int, float) or
// void(void* userData, int, float).
template <typename... Args> class CallbackArray<void(Args...)> : public CallbackArrayBase
{
public:
    using Function = void (*)(Args...);
    using FunctionWithUserData = void (*)(void* userData, Args...);

    constexpr CallbackArray() = default;

    bool Register(Function plainFunction, FunctionWithUserData functionWithUserData = nullptr, void* userData = nullptr)
    {
        return RegisterErased(Erase(plainFunction), Erase(functionWithUserData), userData);
    }
    bool Register(FunctionWithUserData function, void* userData) { return RegisterErased(nullptr, Erase(function), userData); }
    bool RegisterEither(Function plainFunction, FunctionWithUserData functionWithUserData, void* userData)
    {
        return RegisterErased(Erase(plainFunction), Erase(functionWithUserData), userData);
    }

    void Unregister(Function function, void* userData = nullptr) { UnregisterErased(Erase(function), userData); }
    void Unregister(FunctionWithUserData function, void* userData) { UnregisterErased(Erase(function), userData); }

    bool IsRegistered(Function function, void* userData = nullptr) const { return IsRegisteredErased(Erase(function), userData); }
    bool IsRegistered(FunctionWithUserData function, void* userData) const { return IsRegisteredErased(Erase(function), userData); }

    // The count is read again at every step, so entries registered by a
    // callback are called in the same pass.
    void Invoke(Args... args)
    {
        InvokeScope scope(*this);
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.function == nullptr)
                continue;
            if (entry.withUserData)
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        }
    }

private:
    template <typename F> static ErasedFunction Erase(F function) { return reinterpret_cast<ErasedFunction>(function); }
};

// Each callback receives the value returned by the one before it; the first
// receives the value given to Invoke, which returns the last result.
template <typename T> class ChainedCallbackArray : public CallbackArrayBase
{
public:
    using Function = T (*)(T);
    using FunctionWithUserData = T (*)(void* userData, T);

    constexpr ChainedCallbackArray() = default;

    bool Register(Function plainFunction, FunctionWithUserData functionWithUserData = nullptr, void* userData = nullptr)
    {
        return RegisterErased(Erase(plainFunction), Erase(functionWithUserData), userData);
    }
    bool Register(FunctionWithUserData function, void* userData) { return RegisterErased(nullptr, Erase(function), userData); }

    void Unregister(Function function, void* userData = nullptr) { UnregisterErased(Erase(function), userData); }
    void Unregister(FunctionWithUserData function, void* userData) { UnregisterErased(Erase(function), userData); }

    bool IsRegistered(Function function, void* userData = nullptr) const { return IsRegisteredErased(Erase(function), userData); }
    bool IsRegistered(FunctionWithUserData function, void* userData) const { return IsRegisteredErased(Erase(function), userData); }

    T Invoke(T value)
    {
        InvokeScope scope(*this);
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.function == nullptr)
                continue;
            if (entry.withUserData)
                value = reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, value);
            else
                value = reinterpret_cast<Function>(entry.function)(value);
        }
        return value;
    }

private:
    template <typename F> static ErasedFunction Erase(F function) { return reinterpret_cast<ErasedFunction>(function); }
};
