#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/New.h"

namespace managed
{
// System.Threading.ManualResetEvent: a signal that stays set until reset and
// releases every waiter. After Dispose, Set, Reset and WaitOne raise
// System.ObjectDisposedException.
class ManualResetEvent final : public Object, public IDisposable
{
    MANAGED_CLASS(ManualResetEvent, Object)

public:
    ManualResetEvent() : ManualResetEvent(false) {}
    explicit ManualResetEvent(bool initialState);
    ~ManualResetEvent() override;

    bool Set();
    bool Reset();
    bool WaitOne() { return WaitOne(-1); }
    // Answers whether the event was set within the time; -1 waits for ever,
    // other negative times raise System.ArgumentOutOfRangeException.
    bool WaitOne(int32_t millisecondsTimeout);
    void Dispose() override;

private:
    struct NativeState;
    NativeState& GetState();

    NativeState* m_State = nullptr;
    bool m_Disposed = false;
};
} // namespace managed
