#pragma once

#include <cstddef>

namespace managed
{

class Image;

// One assembly's registration list: a function that registers the
// assembly's classes with its image, in a fixed order.
struct AssemblyRegistration
{
    const char* fileName;
    void (*registerClasses)(Image& image);
};

// Starts the runtime on the calling thread, which becomes its main thread
// (finalizers run there): registers the core class library ("mscorlib.dll")
// and the runtime's own attribute classes. A second call does nothing.
void InitializeRuntime();
// Registers one more assembly; the engine loads its assemblies in a fixed
// order. Registering a class twice is harmless. False when the registration
// has no file name or no list, or when its image refused a class (one that
// names another assembly).
bool LoadAssembly(const AssemblyRegistration& assembly);
// Releases the statics in reverse order of creation, collects the cycles
// that remain, runs the pending finalizers and logs how many objects are
// still alive (their memory stays theirs).
void ShutdownRuntime();
bool IsRuntimeInitialized();

// The thread that started the runtime (any thread while none did).
bool IsMainThread();

// Runs, on the main thread, the finalizers of objects whose last reference
// went on another thread. Returns how many ran; nothing runs elsewhere.
size_t RunPendingFinalizers();
size_t GetPendingFinalizerCount();

// The core class library's registration list (CorlibRegistration.cpp).
void RegisterCorlibClasses(Image& corlib);

} // namespace managed
