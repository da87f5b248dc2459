/*
 * Implements the spin locks behind Interlocked's operations on reference fields, and describes the
 * class to the runtime. A FieldLockScope picks its lock from the field's address, takes it on
 * construction and frees it on destruction, so a swap and a counted read of the same field exclude
 * each other. The numeric operations use atomics and take no lock.
 */
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"

#include <thread>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
namespace
{
// Spin locks for reference fields, one cache line each; fields that share
// one wait for each other only for a few instructions.
struct alignas(64) FieldLockEntry
{
    std::atomic<bool> held{false};
};
constexpr size_t kFieldLockCount = 64;
FieldLockEntry s_FieldLocks[kFieldLockCount];

// Drops the low three address bits so that neighbouring 8-byte fields get different locks: 0x1008
// gives 513 % 64 = 1. Fields 512 bytes apart share a lock, and a lock is not recursive, so a
// thread must never hold two scopes at once.
std::atomic<bool>& FieldLockFor(const void* field)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(field);
    return s_FieldLocks[(address >> 3) % kFieldLockCount].held;
}
} // namespace

Interlocked::FieldLockScope::FieldLockScope(const void* field) : m_Held(FieldLockFor(field))
{
    while (m_Held.exchange(true, std::memory_order_acquire))
    {
        // Waiting only reads the flag, which avoids repeated writes to the shared cache line; the
        // exchange is retried once the lock looks free.
        while (m_Held.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
}

Interlocked::FieldLockScope::~FieldLockScope()
{
    // Pairs with the acquire in the constructor: the next holder sees the field as this one left
    // it.
    m_Held.store(false, std::memory_order_release);
}

void Interlocked::Describe(ClassBuilder<Interlocked>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("System.Threading", "Interlocked", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    d.Method<int32_t(int32_t&), &Interlocked::Increment>("Increment", kStatic).Params({"location"});
    d.Method<int64_t(int64_t&), &Interlocked::Increment>("Increment", kStatic).Params({"location"});
    d.Method<int32_t(int32_t&), &Interlocked::Decrement>("Decrement", kStatic).Params({"location"});
    d.Method<int64_t(int64_t&), &Interlocked::Decrement>("Decrement", kStatic).Params({"location"});
    d.Method<int32_t(int32_t&, int32_t), &Interlocked::Add>("Add", kStatic).Params({"location1", "value"});
    d.Method<int64_t(int64_t&, int64_t), &Interlocked::Add>("Add", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<int32_t>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<int64_t>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<float>>("Exchange", kStatic).Params({"location1", "value"});
    d.Method<&Interlocked::Exchange<double>>("Exchange", kStatic).Params({"location1", "value"});
    // The signature is spelled out because CompareExchange also has an overload for Ref fields,
    // which is not registered here.
    d.Method<int32_t(int32_t&, int32_t, int32_t), &Interlocked::CompareExchange<int32_t>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<int64_t(int64_t&, int64_t, int64_t), &Interlocked::CompareExchange<int64_t>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<float(float&, float, float), &Interlocked::CompareExchange<float>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<double(double&, double, double), &Interlocked::CompareExchange<double>>("CompareExchange", kStatic).Params({"location1", "value", "comparand"});
    d.Method<&Interlocked::Read>("Read", kStatic).Params({"location"});
}
MANAGED_CLASS_DEFINE(Interlocked)
} // namespace managed
