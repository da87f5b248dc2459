#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"

namespace managed
{
// System.Threading.Monitor: a re-entrant lock on any managed object. A thread
// that holds it may enter again and must exit as often. The lock is kept
// apart from the object (keyed by its address) while someone holds or waits
// for it; a caller keeps the object alive meanwhile, as managed code does.
class Monitor final : public Object
{
    MANAGED_CLASS(Monitor, Object)

public:
    // A null object raises System.ArgumentNullException.
    static void Enter(Object* obj);
    // Sets lockTaken once the lock is held; lockTaken must come in false
    // (else System.ArgumentException).
    static void Enter(Object* obj, bool& lockTaken);
    static bool TryEnter(Object* obj);
    // Waits at most the given time; -1 waits for ever, other negative times
    // raise System.ArgumentOutOfRangeException.
    static bool TryEnter(Object* obj, int32_t millisecondsTimeout);
    // A thread that does not hold the lock raises
    // System.Threading.SynchronizationLockException.
    static void Exit(Object* obj);
    static bool IsEntered(Object* obj);

private:
    Monitor() = default;
};

// The lock statement: enters in the constructor, exits in the destructor.
class MonitorScope
{
public:
    explicit MonitorScope(Object* obj) : m_Object(obj) { Monitor::Enter(obj); }
    ~MonitorScope() { Monitor::Exit(m_Object); }
    MonitorScope(const MonitorScope&) = delete;
    MonitorScope& operator=(const MonitorScope&) = delete;

private:
    Object* m_Object;
};
} // namespace managed
