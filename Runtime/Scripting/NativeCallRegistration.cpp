#include "Runtime/Scripting/NativeCallRegistration.h"

#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Constructed on first use and emptied by the clean-up pass, so that it is
// usable from static initialisers and leaves nothing behind at exit.
dynamic_array<NativeCallObserver>& NativeCallObservers()
{
    static dynamic_array<NativeCallObserver> observers(kMemDynamicArray);
    return observers;
}

void FreeNativeCallObservers(void*)
{
    NativeCallObservers().clear_dealloc();
}

InitCleanupRegistration s_NativeCallObserversCleanup;
const InitCleanupAutoRegistration s_NativeCallObserversCleanupRegistration(s_NativeCallObserversCleanup, nullptr,
                                                                          FreeNativeCallObservers, 0);
} // namespace

void RegisterNativeCall(const char* name, const void* function, const char* kinds)
{
    for (NativeCallObserver observer : NativeCallObservers())
        observer(name, function);
    managed::AddInternalCall(name, function, kinds);
}

void AddNativeCallObserver(NativeCallObserver observer)
{
    NativeCallObservers().push_back(observer);
}
