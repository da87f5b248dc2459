#include "Host/ManagedRuntime/Statics.h"

#include <mutex>
#include <new>

#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"

namespace managed
{

struct StaticsRoots
{
    struct Entry
    {
        StaticsSlot* slot;
        Object* object;
    };

    // Held while a statics object is made and its static constructor runs
    // (managed code, which may park: others wait for it as native code).
    RuntimeMutex creation;
    // Guards the list; never held across managed code, so a stopped world
    // can read it.
    std::mutex listMutex;
    dynamic_array<Entry> entries{kMemMono};

    static StaticsRoots& Get()
    {
        alignas(StaticsRoots) static unsigned char storage[sizeof(StaticsRoots)];
        static StaticsRoots* roots = ::new (storage) StaticsRoots();
        return *roots;
    }

    void Remove(StaticsSlot* slot)
    {
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].slot == slot)
            {
                entries.erase(entries.begin() + i);
                return;
            }
        }
    }
};

Object* StaticsSlot::Create(Ref<Object> (*create)(), void (*initialize)(Object*))
{
    StaticsRoots& roots = StaticsRoots::Get();
    NativeWaitLock creation(roots.creation);
    if (m_State.load(std::memory_order_acquire) != kEmpty)
        return m_Object.load(std::memory_order_relaxed); // ready, or this thread's static constructor came back
    Ref<Object> object = create();
    ObjectInternals::SetFlags(object.Get(), kObjectStaticRoot);
    m_Object.store(object.Get(), std::memory_order_relaxed);
    m_State.store(kInitializing, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> list(roots.listMutex);
        roots.entries.push_back(StaticsRoots::Entry{this, object.Get()});
    }
    Object* raw = object.DetachObject(); // the roots list holds it from now on
    try
    {
        initialize(raw);
    }
    catch (...)
    {
        {
            std::lock_guard<std::mutex> list(roots.listMutex);
            roots.Remove(this);
        }
        m_Object.store(nullptr, std::memory_order_relaxed);
        m_State.store(kEmpty, std::memory_order_release);
        raw->Release();
        throw;
    }
    m_State.store(kReady, std::memory_order_release);
    return raw;
}

dynamic_array<Object*> GetStaticRoots()
{
    StaticsRoots& roots = StaticsRoots::Get();
    std::lock_guard<std::mutex> list(roots.listMutex);
    dynamic_array<Object*> objects(kMemMono);
    for (const StaticsRoots::Entry& entry : roots.entries)
        objects.push_back(entry.object);
    return objects;
}

void ReleaseStatics()
{
    StaticsRoots& roots = StaticsRoots::Get();
    for (;;)
    {
        Object* object;
        {
            NativeWaitLock creation(roots.creation);
            std::lock_guard<std::mutex> list(roots.listMutex);
            if (roots.entries.empty())
                return;
            StaticsRoots::Entry entry = roots.entries.back();
            roots.entries.pop_back();
            entry.slot->m_Object.store(nullptr, std::memory_order_relaxed);
            entry.slot->m_State.store(StaticsSlot::kEmpty, std::memory_order_release);
            object = entry.object;
        }
        // Outside the lock: freeing may run finalizers that use statics.
        object->Release();
    }
}

} // namespace managed
