#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "Runtime/Utilities/Sanitizers.h"

#if VELTO_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define VELTO_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define VELTO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define VELTO_POISON(address, size) ((void)(address), (void)(size))
#define VELTO_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// The managed heap. Objects live in spans: 64 KB blocks, aligned to their
// size, each cut into slots of one size class (16 to 8,192 bytes); a larger
// object has a span of its own. Every thread allocates from spans it owns,
// with no lock and no atomic step; a slot freed by its span's owner goes back
// on the owner's free list, one freed by another thread on the span's remote
// list (one compare-and-swap), which the owner takes over when its own list
// runs dry. A span whose owner needs a fresh one is retired to its class's
// list, where any thread whose span is full adopts it once slots came back.
//
// The spans are the registry: a slot is an object when its table pointer is
// set and its free mark is not, so the collector walks the spans instead of a
// list. Its scratch counts live beside each span while it runs. An object
// costs its size rounded up to its class, and nothing else.

namespace managed
{

namespace
{
constexpr size_t kMaxObjectSize = size_t(1) << 31;
constexpr size_t kSpanSize = size_t(1) << 16;
constexpr size_t kSpanHeaderSize = 128;
constexpr uint32_t kSpanMagic = 0x4E415053;
constexpr uint32_t kLargeClass = 0xFFFFFFFF;

// Size classes: every 16 bytes up to 256, then four per doubling up to 8,192.
constexpr uint32_t kClassSizes[] = {16,  32,  48,  64,  80,  96,   112,  128,  144,  160,  176,  192,  208,  224,  240,  256,  320,  384,
                                    448, 512, 640, 768, 896, 1024, 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096, 5120, 6144, 7168, 8192};
constexpr uint32_t kClassCount = sizeof(kClassSizes) / sizeof(kClassSizes[0]);
constexpr size_t kLargestClassSize = 8192;

struct ClassTable
{
    uint8_t classOf[kLargestClassSize / 16 + 1];
};
constexpr ClassTable MakeClassTable()
{
    ClassTable table{};
    uint32_t sizeClass = 0;
    for (uint32_t units = 0; units <= kLargestClassSize / 16; ++units)
    {
        while (kClassSizes[sizeClass] < units * 16)
            ++sizeClass;
        table.classOf[units] = static_cast<uint8_t>(sizeClass);
    }
    return table;
}
constexpr ClassTable kClassTable = MakeClassTable();

inline uint32_t SizeClassOf(size_t size)
{
    return kClassTable.classOf[(size + 15) / 16];
}

// A free slot: the link over the table pointer, the free mark in the flags.
struct FreeSlot
{
    FreeSlot* next;
    int32_t count;
    uint32_t flags;
};
static_assert(sizeof(FreeSlot) == 16);

struct ThreadHeap;

struct Span
{
    uint32_t magic;
    uint32_t sizeClass; // kLargeClass: one large object
    uint32_t slotSize;
    uint32_t slotCount;
    uint32_t bump;       // slots below it were handed out at least once (owner only)
    uint32_t indexScale; // 2^32 / slotSize, rounded up: an offset's slot index in one multiply
    std::atomic<ThreadHeap*> owner;
    FreeSlot* localFree; // owner only
    std::atomic<FreeSlot*> remoteFree;
    int32_t* scratch; // the collector's counts, one per slot, while it runs
    int32_t largeScratch;
    bool retired;
    Span* previous; // every span, under the heap lock
    Span* next;
    Span* nextRetired; // its class's retired spans, under the heap lock

    unsigned char* Slots() { return reinterpret_cast<unsigned char*>(this) + kSpanHeaderSize; }
    uint32_t IndexOf(const void* object)
    {
        const uint64_t offset = static_cast<uint64_t>(static_cast<const unsigned char*>(object) - Slots());
        return static_cast<uint32_t>((offset * indexScale) >> 32);
    }
};
static_assert(sizeof(Span) <= kSpanHeaderSize, "the span header fits before the first slot");

// A thread's allocation state. Its counters have one writer each.
struct ThreadHeap
{
    Span* current[kClassCount] = {};
    std::atomic<int64_t> made{0};
    std::atomic<int64_t> freed{0};
    // Objects whose count reached zero while this thread was already freeing
    // one: freed in turn, so that a long chain needs no deep recursion.
    dynamic_array<Object*> pendingLastReferences{kMemMono};
    bool handlingLastReference = false;
    ThreadHeap* previous = nullptr;
    ThreadHeap* next = nullptr;
};

struct HeapState
{
    std::mutex lock;
    Span* spans = nullptr;
    Span* retired[kClassCount] = {};
    ThreadHeap* heaps = nullptr;
    int64_t madeByEndedThreads = 0;
    int64_t freedByEndedThreads = 0;
};

HeapState& GetHeap()
{
    alignas(HeapState) static unsigned char storage[sizeof(HeapState)];
    static HeapState* heap = ::new (storage) HeapState();
    return *heap;
}

inline Span* SpanOf(const void* object)
{
    return reinterpret_cast<Span*>(reinterpret_cast<uintptr_t>(object) & ~(kSpanSize - 1));
}

inline void Bump(std::atomic<int64_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void LinkSpan(HeapState& heap, Span* span)
{
    span->previous = nullptr;
    span->next = heap.spans;
    if (heap.spans)
        heap.spans->previous = span;
    heap.spans = span;
}

void UnlinkSpan(HeapState& heap, Span* span)
{
    if (span->previous)
        span->previous->next = span->next;
    else
        heap.spans = span->next;
    if (span->next)
        span->next->previous = span->previous;
}

Span* NewSpan(HeapState& heap, uint32_t sizeClass, ThreadHeap* owner)
{
    void* memory = AllocateMemory(kSpanSize, kSpanSize, kMemMono, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    Span* span = ::new (memory) Span();
    span->magic = kSpanMagic;
    span->sizeClass = sizeClass;
    span->slotSize = kClassSizes[sizeClass];
    span->slotCount = static_cast<uint32_t>((kSpanSize - kSpanHeaderSize) / span->slotSize);
    span->indexScale = static_cast<uint32_t>((uint64_t(1) << 32) / span->slotSize + 1);
    span->owner.store(owner, std::memory_order_relaxed);
    VELTO_POISON(span->Slots(), kSpanSize - kSpanHeaderSize);
    LinkSpan(heap, span);
    return span;
}

// Hands the span's remote list to its own list when it has one.
bool TakeRemoteFrees(Span* span)
{
    FreeSlot* remote = span->remoteFree.exchange(nullptr, std::memory_order_acquire);
    if (!remote)
        return false;
    span->localFree = remote;
    return true;
}

// The thread gives the span up (its slots are all taken, or the thread ends):
// later frees, its own too, go to the remote list, and a thread whose span
// is full adopts the span, with its free lists, once slots came back.
void RetireSpan(HeapState& heap, Span* span)
{
    span->owner.store(nullptr, std::memory_order_release);
    std::lock_guard<std::mutex> lock(heap.lock);
    span->retired = true;
    span->nextRetired = heap.retired[span->sizeClass];
    heap.retired[span->sizeClass] = span;
}

// A span of the class with a free slot for the thread: a retired one that got
// slots back, else a new one.
Span* AcquireSpan(ThreadHeap& thread, uint32_t sizeClass)
{
    HeapState& heap = GetHeap();
    std::lock_guard<std::mutex> lock(heap.lock);
    for (Span** link = &heap.retired[sizeClass]; *link; link = &(*link)->nextRetired)
    {
        Span* span = *link;
        if (!span->localFree && span->bump == span->slotCount && span->remoteFree.load(std::memory_order_relaxed) == nullptr)
            continue;
        *link = span->nextRetired;
        span->retired = false;
        span->owner.store(&thread, std::memory_order_relaxed);
        if (!span->localFree)
            TakeRemoteFrees(span);
        return span;
    }
    return NewSpan(heap, sizeClass, &thread);
}

ThreadHeap& CreateThreadHeap();

thread_local ThreadHeap* t_Heap = nullptr;

inline ThreadHeap& CurrentThreadHeap()
{
    ThreadHeap* heap = t_Heap;
    return heap ? *heap : CreateThreadHeap();
}

// When the thread ends its spans are retired and its counts kept.
struct ThreadHeapOwner
{
    ThreadHeap* heap = nullptr;
    ~ThreadHeapOwner()
    {
        if (!heap)
            return;
        HeapState& state = GetHeap();
        for (Span*& span : heap->current)
        {
            if (span)
                RetireSpan(state, span);
            span = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(state.lock);
            state.madeByEndedThreads += heap->made.load(std::memory_order_relaxed);
            state.freedByEndedThreads += heap->freed.load(std::memory_order_relaxed);
            if (heap->previous)
                heap->previous->next = heap->next;
            else
                state.heaps = heap->next;
            if (heap->next)
                heap->next->previous = heap->previous;
        }
        t_Heap = nullptr;
        delete heap;
    }
};
thread_local ThreadHeapOwner t_HeapOwner;

ThreadHeap& CreateThreadHeap()
{
    ThreadHeap* thread = new ThreadHeap();
    HeapState& heap = GetHeap();
    {
        std::lock_guard<std::mutex> lock(heap.lock);
        thread->next = heap.heaps;
        if (heap.heaps)
            heap.heaps->previous = thread;
        heap.heaps = thread;
    }
    t_HeapOwner.heap = thread;
    t_Heap = thread;
    return *thread;
}

// A slot of the thread's current span of the class, refilling it when empty.
void* TakeSlot(ThreadHeap& thread, uint32_t sizeClass)
{
    Span* span = thread.current[sizeClass];
    if (span)
    {
        if (FreeSlot* slot = span->localFree)
        {
            DebugAssertMsg((slot->flags & kObjectSlotFree) != 0, "a slot on a free list is in use");
            span->localFree = slot->next;
            return slot;
        }
        if (span->bump < span->slotCount)
            return span->Slots() + static_cast<size_t>(span->bump++) * span->slotSize;
        if (TakeRemoteFrees(span))
            return TakeSlot(thread, sizeClass);
        thread.current[sizeClass] = nullptr;
        RetireSpan(GetHeap(), span);
    }
    span = AcquireSpan(thread, sizeClass);
    if (!span)
        return nullptr;
    thread.current[sizeClass] = span;
    return TakeSlot(thread, sizeClass);
}

void* AllocateLarge(size_t size)
{
    void* memory =
        AllocateMemory(kSpanHeaderSize + size, kSpanSize, kMemMono, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    Span* span = ::new (memory) Span();
    span->magic = kSpanMagic;
    span->sizeClass = kLargeClass;
    span->slotSize = static_cast<uint32_t>(size);
    span->slotCount = 1;
    span->bump = 1;
    HeapState& heap = GetHeap();
    std::lock_guard<std::mutex> lock(heap.lock);
    LinkSpan(heap, span);
    return span->Slots();
}

void FreeLarge(Span* span)
{
    HeapState& heap = GetHeap();
    {
        std::lock_guard<std::mutex> lock(heap.lock);
        UnlinkSpan(heap, span);
    }
    FreeMemoryNoThrow(span, kMemMono);
}

void FreeSlotMemory(void* memory)
{
    Span* span = SpanOf(memory);
    DebugAssertMsg(span->magic == kSpanMagic, "an object freed outside the managed heap");
    ThreadHeap& thread = CurrentThreadHeap();
    Bump(thread.freed);
    if (span->sizeClass == kLargeClass)
    {
        FreeLarge(span);
        return;
    }
    FreeSlot* slot = static_cast<FreeSlot*>(memory);
    DebugAssertMsg((slot->flags & kObjectSlotFree) == 0, "an object freed twice");
    slot->count = 0;
    slot->flags = kObjectSlotFree;
    VELTO_POISON(reinterpret_cast<unsigned char*>(slot) + sizeof(FreeSlot), span->slotSize - sizeof(FreeSlot));
    if (span->owner.load(std::memory_order_relaxed) == &thread)
    {
        slot->next = span->localFree;
        span->localFree = slot;
        return;
    }
    FreeSlot* head = span->remoteFree.load(std::memory_order_relaxed);
    do
        slot->next = head;
    while (!span->remoteFree.compare_exchange_weak(head, slot, std::memory_order_release, std::memory_order_relaxed));
}
} // namespace

void* ObjectHeap::Allocate(size_t size)
{
    SafePoint();
    if (size > kMaxObjectSize)
        RaiseOutOfMemoryException();
    ThreadHeap& thread = CurrentThreadHeap();
    void* memory;
    if (size <= kLargestClassSize) [[likely]]
    {
        const uint32_t sizeClass = SizeClassOf(size);
        memory = TakeSlot(thread, sizeClass);
        if (!memory)
            RaiseOutOfMemoryException();
        VELTO_UNPOISON(memory, kClassSizes[sizeClass]);
    }
    else
    {
        memory = AllocateLarge(size);
        if (!memory)
            RaiseOutOfMemoryException();
    }
    std::memset(memory, 0, size);
    Bump(thread.made);
    return memory;
}

void ObjectHeap::FreeUnconstructed(void* memory) noexcept
{
    FreeSlotMemory(memory);
}

int64_t ObjectHeap::GetThreadMadeCount()
{
    return CurrentThreadHeap().made.load(std::memory_order_relaxed);
}

size_t ObjectHeap::GetLiveObjectCount()
{
    HeapState& heap = GetHeap();
    std::lock_guard<std::mutex> lock(heap.lock);
    int64_t live = heap.madeByEndedThreads - heap.freedByEndedThreads;
    for (ThreadHeap* thread = heap.heaps; thread; thread = thread->next)
        live += thread->made.load(std::memory_order_relaxed) - thread->freed.load(std::memory_order_relaxed);
    return live > 0 ? static_cast<size_t>(live) : 0;
}

// ---- The collector's view of the heap (the world is stopped) ----

void ForEachHeapObject(void (*visit)(Object* object, int32_t* scratch, void* user), void* user)
{
    HeapState& heap = GetHeap();
    std::lock_guard<std::mutex> lock(heap.lock);
    for (Span* span = heap.spans; span; span = span->next)
    {
        unsigned char* slot = span->Slots();
        for (uint32_t i = 0; i < span->bump; ++i, slot += span->slotSize)
        {
            FreeSlot words;
            std::memcpy(&words, slot, sizeof(words));
            // Not yet constructed (no table pointer) or free.
            if (words.next == nullptr || (words.flags & kObjectSlotFree) != 0)
                continue;
            int32_t* scratch = span->sizeClass == kLargeClass ? &span->largeScratch : (span->scratch ? &span->scratch[i] : nullptr);
            visit(reinterpret_cast<Object*>(slot), scratch, user);
        }
    }
}

bool PrepareCollectorScratch()
{
    HeapState& heap = GetHeap();
    std::lock_guard<std::mutex> lock(heap.lock);
    for (Span* span = heap.spans; span; span = span->next)
    {
        if (span->sizeClass == kLargeClass)
        {
            span->largeScratch = kNotCollectorCandidate;
            continue;
        }
        DebugAssert(span->scratch == nullptr);
        span->scratch = static_cast<int32_t*>(
            AllocateMemory(sizeof(int32_t) * span->slotCount, 16, kMemMono, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (!span->scratch)
            return false;
        std::fill(span->scratch, span->scratch + span->bump, kNotCollectorCandidate);
    }
    return true;
}

int32_t* CollectorScratch(const Object* object)
{
    Span* span = SpanOf(object);
    if (span->sizeClass == kLargeClass)
        return &span->largeScratch;
    // A span made after the collection began has none: its objects are new.
    return span->scratch ? &span->scratch[span->IndexOf(object)] : nullptr;
}

size_t ReleaseCollectorScratch(bool freeEmptySpans)
{
    HeapState& heap = GetHeap();
    std::lock_guard<std::mutex> lock(heap.lock);
    size_t released = 0;
    for (Span* span = heap.spans; span;)
    {
        Span* next = span->next;
        if (span->scratch)
        {
            FreeMemoryNoThrow(span->scratch, kMemMono);
            span->scratch = nullptr;
        }
        span = next;
    }
    if (!freeEmptySpans)
        return 0;
    // Retired spans whose every slot came back go back to the system.
    for (Span*& list : heap.retired)
    {
        for (Span** link = &list; *link;)
        {
            Span* span = *link;
            bool empty = true;
            unsigned char* slot = span->Slots();
            for (uint32_t i = 0; i < span->bump && empty; ++i, slot += span->slotSize)
            {
                FreeSlot words;
                std::memcpy(&words, slot, sizeof(words));
                empty = (words.flags & kObjectSlotFree) != 0;
            }
            if (!empty)
            {
                link = &span->nextRetired;
                continue;
            }
            *link = span->nextRetired;
            UnlinkSpan(heap, span);
            VELTO_UNPOISON(span->Slots(), kSpanSize - kSpanHeaderSize);
            FreeMemoryNoThrow(span, kMemMono);
            ++released;
        }
    }
    return released;
}

// ---- Freeing ----

namespace
{
std::mutex s_FinalizerQueueMutex;
dynamic_array<Object*>* s_FinalizerQueue = nullptr;

// Whether weak handles may still name the object whose count reached zero.
// Read with acquire: a thread freeing the object's last weak handle clears
// the flag (under the handle table's lock) while this one frees the object;
// when the flag reads clear, that clearing must come before the slot is
// written over, as taking the lock would order it.
bool MayHaveWeakHandles(const Object* object)
{
    return (ObjectInternals::Flags(object).load(std::memory_order_acquire) & kObjectHasWeakHandles) != 0;
}

void DestroyObject(Object* object)
{
    if (MayHaveWeakHandles(object))
        ClearWeakHandles(object);
    ObjectInternals::Destroy(object);
    FreeSlotMemory(object);
}

void RunFinalizer(Object* object)
{
    ObjectInternals::SetFlags(object, kObjectFinalized);
    ObjectInternals::ClearFlags(object, kObjectFinalizerQueued);
    try
    {
        object->Finalize();
    }
    catch (const ManagedException& exception)
    {
        core::string message = String::ToUTF8(exception.GetException()->ToString().Get());
        ErrorString(Format("Exception in the finalizer of %s: %s", object->GetClass()->GetFullName().c_str(), message.c_str()).c_str());
    }
    catch (...)
    {
        ErrorString(Format("Exception in the finalizer of %s.", object->GetClass()->GetFullName().c_str()).c_str());
    }
    object->Release();
}

// The count of an object reached zero and nothing runs for it on this thread.
void HandleLastReference(Object* object)
{
    if ((object->GetFlags() & kObjectFinalized) == 0 && object->GetClass()->HasFinalizer())
    {
        // Weak handles do not follow an object through its finalizer.
        if (MayHaveWeakHandles(object))
            ClearWeakHandles(object);
        ObjectInternals::RefCount(object).store(1, std::memory_order_relaxed);
        if (IsMainThread())
        {
            RunFinalizer(object);
            return;
        }
        ObjectInternals::SetFlags(object, kObjectFinalizerQueued);
        std::lock_guard<std::mutex> lock(s_FinalizerQueueMutex);
        if (!s_FinalizerQueue)
            s_FinalizerQueue = new dynamic_array<Object*>(kMemMono);
        s_FinalizerQueue->push_back(object);
        return;
    }
    DestroyObject(object);
}
} // namespace

void ObjectHeap::OnLastReference(const Object* constObject) noexcept
{
    Object* object = const_cast<Object*>(constObject);
    ThreadHeap& thread = CurrentThreadHeap();
    if (thread.handlingLastReference)
    {
        thread.pendingLastReferences.push_back(object);
        return;
    }
    thread.handlingLastReference = true;
    HandleLastReference(object);
    while (!thread.pendingLastReferences.empty())
    {
        Object* next = thread.pendingLastReferences.back();
        thread.pendingLastReferences.pop_back();
        HandleLastReference(next);
    }
    thread.handlingLastReference = false;
}

size_t RunPendingFinalizers()
{
    if (!IsMainThread())
        return 0;
    size_t count = 0;
    for (;;)
    {
        dynamic_array<Object*> batch(kMemMono);
        {
            std::lock_guard<std::mutex> lock(s_FinalizerQueueMutex);
            if (!s_FinalizerQueue || s_FinalizerQueue->empty())
                break;
            batch = std::move(*s_FinalizerQueue);
        }
        for (Object* object : batch)
            RunFinalizer(object);
        count += batch.size();
    }
    return count;
}

size_t GetPendingFinalizerCount()
{
    std::lock_guard<std::mutex> lock(s_FinalizerQueueMutex);
    return s_FinalizerQueue ? s_FinalizerQueue->size() : 0;
}

// ---- Object ----

Object::~Object() = default;

void Object::OnLastReference() const noexcept
{
    ObjectHeap::OnLastReference(this);
}

bool Object::TryRetain() const noexcept
{
    int32_t count = m_RefCount.load(std::memory_order_relaxed);
    while (count > 0)
    {
        if (m_RefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace managed
