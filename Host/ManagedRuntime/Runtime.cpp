/*
 * Starts the runtime, adds assemblies to it and shuts it down again, and remembers which thread
 * started it. Two atomic flags carry the state: one says the runtime is up, the other that the
 * main thread's identity can be read. Start-up publishes the second before any class is registered
 * and the first only when everything is in place.
 */
#include "Host/ManagedRuntime/Runtime.h"

#include <atomic>
#include <pthread.h>

#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed
{

static std::atomic<bool> s_Initialized{false};
static std::atomic<bool> s_HasMainThread{false};
// Plain data, so that it is set before any dynamic initialiser could run:
// the runtime may start from another unit's static initialisation.
static pthread_t s_MainThread;

static const char* const kCoreModuleFileName = "VeltoEngine.CoreModule.dll";

static void RegisterRuntimeAttributes(Image& image)
{
    image.Register<SerializeFieldAttribute>();
    image.Register<FormerlySerializedAsAttribute>();
    image.Register<SerializePrivateVariablesAttribute>();
    image.Register<ISerializationCallbackReceiver>();
}

void InitializeRuntime()
{
    if (s_Initialized.load(std::memory_order_acquire))
        return;
    s_MainThread = pthread_self();
    // The release store comes after the write to s_MainThread, so a thread that sees the flag
    // through IsMainThread's acquire load also sees the identity. Shut-down leaves it set.
    s_HasMainThread.store(true, std::memory_order_release);
    AttachThread();
    RegisterCorlibClasses(*GetCorlibImage());
    RegisterRuntimeAttributes(*GetOrCreateImage(kCoreModuleFileName));
    s_Initialized.store(true, std::memory_order_release);
}

bool LoadAssembly(const AssemblyRegistration& assembly)
{
    if (!assembly.fileName || !assembly.registerClasses)
        return false;
    Image& image = *GetOrCreateImage(assembly.fileName);
    // The image may already have refused classes in an earlier load, so only a change in the count
    // is a failure: 2 before and 3 after answers false. Classes registered by then are not taken
    // back.
    const size_t refusedBefore = image.GetRefusedClassCount();
    assembly.registerClasses(image);
    return image.GetRefusedClassCount() == refusedBefore;
}

void ShutdownRuntime()
{
    if (!s_Initialized.load(std::memory_order_acquire))
        return;
    // Statics and type objects go first, so that they no longer keep objects alive when the
    // collection runs. The live count is taken after the finalizers.
    ReleaseStatics();
    ReleaseTypeObjects();
    CollectGarbage();
    RunPendingFinalizers();
    size_t alive = ObjectHeap::GetLiveObjectCount();
    if (alive != 0)
        WarningString(Format("%zu managed objects are still alive at shut-down.", alive).c_str());
    s_Initialized.store(false, std::memory_order_release);
}

bool IsRuntimeInitialized()
{
    return s_Initialized.load(std::memory_order_acquire);
}

bool IsMainThread()
{
    if (!s_HasMainThread.load(std::memory_order_acquire))
        return true;
    return pthread_equal(pthread_self(), s_MainThread) != 0;
}

} // namespace managed
