/*
 * Times operations of the managed runtime next to plain C++ counterparts, using small classes
 * declared here and described to the runtime in their Describe functions. A static initializer
 * starts the runtime before main runs the registered benchmarks, so their bodies can create
 * managed objects straight away. Lookups and shared test objects are prepared ahead of the timed
 * loop, and the two sides of a comparison keep the same loop shape, so that the difference between
 * their times is the cost of the managed operation. DoNotOptimize and ClobberMemory keep the
 * compiler from removing work whose results are otherwise unused.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/UTF16String.h"

// Each managed operation beside its baseline, measured in the same program:
// a described method called through its thunk (with its frame recorded, and
// through the invoke boundary) beside the member function called directly; Ref copies beside
// raw pointer copies and beside the same counted copies of an intrusive
// atomic count and of std::shared_ptr; New and release beside new and
// delete; a call through
// an interface reference beside one through a class reference;
// String::Create beside a plain UTF-8 to UTF-16 conversion; dropping objects
// with weak handles beside dropping them without; a collection with garbage
// beside one without.

namespace
{
// The comma expression lets a call initialize a static. It stands above the class definitions and
// benchmark registrations because dynamic initialization within a source file runs in order of
// definition.
const bool s_RuntimeStarted = (managed::InitializeRuntime(), true);
}

namespace
{
class Accumulator : public managed::Object
{
    MANAGED_CLASS(Accumulator, managed::Object)

public:
    // Kept out of line so that the direct benchmark makes a real call; inlined, the loop could
    // shrink to a bare addition. The total is 64-bit because an int32_t would overflow after
    // 2,147,483,647 calls with an amount of 1.
    __attribute__((noinline)) void Add(int32_t amount) { m_Total += amount; }
    // The count is stepped in 64 bits and narrowed just for the result, so the increment itself
    // doesn't overflow in a long run.
    __attribute__((noinline)) int32_t Next() { return static_cast<int32_t>(++m_Total); }

    int64_t m_Total = 0;
};

void Accumulator::Describe(managed::ClassBuilder<Accumulator>& d)
{
    // The benchmarks look methods up by the strings given below, so renaming "Add" or "Next" here
    // means changing the FindMethod calls too.
    d.Name("Benchmarks", "Accumulator", "Benchmarks.dll");
    d.Field("m_Total", &Accumulator::m_Total, managed::kFieldPublic);
    d.Method<&Accumulator::Add>("Add").Params({"amount"});
    d.Method<&Accumulator::Next>("Next");
}
MANAGED_CLASS_DEFINE(Accumulator)
} // namespace

static void BM_Call_Direct(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    int32_t amount = 1;
    for (auto _ : state)
    {
        // Hides the argument's value from the compiler, which could otherwise treat it as the
        // constant 1.
        benchmark::DoNotOptimize(amount);
        accumulator->Add(amount);
    }
    // Using the total after the loop keeps the additions observable.
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_Direct);

static void BM_Call_Thunk(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    // Lookup by name happens once, ahead of the loop, so the timing covers the call through the
    // thunk and not the search.
    managed::MethodThunk thunk = Accumulator::StaticClass()->FindMethod("Add")->GetThunk();
    int32_t amount = 1;
    // Arguments are passed by address, one pointer per parameter: args[0] points at amount, which
    // must stay alive as long as the array is used.
    void* args[] = {&amount};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(args);
        thunk(accumulator.Get(), args);
    }
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_Thunk);

// The thunk call with its frame recorded (the calls by name and delegates).
static void BM_Call_RecordedThunk(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    const managed::Method* method = Accumulator::StaticClass()->FindMethod("Add");
    int32_t amount = 1;
    void* args[] = {&amount};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(args);
        managed::CallMethodThunk(method, accumulator.Get(), args);
    }
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_RecordedThunk);

static void BM_Call_Invoke(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    const managed::Method* method = Accumulator::StaticClass()->FindMethod("Add");
    int32_t amount = 1;
    void* args[] = {&amount};
    // Receives an exception that the method throws. Add throws none, so it isn't read afterwards,
    // and declaring it outside the loop leaves its construction and destruction untimed.
    managed::Ref<managed::Exception> exception;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(args);
        managed::Invoke(method, accumulator.Get(), args, &exception);
    }
    benchmark::DoNotOptimize(accumulator->m_Total);
}
BENCHMARK(BM_Call_Invoke);

// A result that comes back boxed, beside the direct call.
static void BM_Call_DirectIntResult(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    for (auto _ : state)
        benchmark::DoNotOptimize(accumulator->Next());
}
BENCHMARK(BM_Call_DirectIntResult);

static void BM_Call_InvokeBoxedIntResult(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    const managed::Method* method = Accumulator::StaticClass()->FindMethod("Next");
    managed::Ref<managed::Exception> exception;
    for (auto _ : state)
    {
        // Next has no parameters, hence the null argument array. The result goes out of scope at
        // the end of the pass, so letting go of the box is timed along with the call.
        managed::Ref<managed::Object> result = managed::Invoke(method, accumulator.Get(), nullptr, &exception);
        benchmark::DoNotOptimize(result.Get());
    }
}
BENCHMARK(BM_Call_InvokeBoxedIntResult);

// Slots filled and then emptied per iteration. One item in the reported rate is therefore a copy
// plus its clearing: 1,024 items stand for 1,024 fills and 1,024 clears.
static constexpr int kCopies = 1024;

static void BM_Copy_RawPointer(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    std::vector<Accumulator*> slots(kCopies);
    for (auto _ : state)
    {
        for (Accumulator*& slot : slots)
            slot = accumulator.Get();
        // Makes the filled slots count as read. Without it the stores above would be dead, since
        // the next loop overwrites them with null.
        benchmark::DoNotOptimize(slots.data());
        for (Accumulator*& slot : slots)
            slot = nullptr;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy_RawPointer);

static void BM_Copy_Ref(benchmark::State& state)
{
    managed::Ref<Accumulator> accumulator = managed::New<Accumulator>();
    // The slots start out null and are null again after each pass, so filling them has no old
    // reference to give back. The local accumulator keeps its own reference throughout, so
    // emptying the slots doesn't destroy the object.
    std::vector<managed::Ref<Accumulator>> slots(kCopies);
    for (auto _ : state)
    {
        for (managed::Ref<Accumulator>& slot : slots)
            slot = accumulator;
        benchmark::DoNotOptimize(slots.data());
        for (managed::Ref<Accumulator>& slot : slots)
            slot = nullptr;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy_Ref);

// The same counted copies without the managed runtime: an intrusive count
// stepped as Ref steps it (a relaxed increment, a decrement that acquires
// and releases), and std::shared_ptr's copies. Each slot is filled and
// emptied as the Ref slots are; each errors out unless the count is back to
// one holder.
namespace
{
struct IntrusivelyCounted
{
    // Starts at one for the creator, whose plain pointer is a holder without being an
    // IntrusiveRef.
    std::atomic<int32_t> count{1};
    int64_t value = 0;
};

class IntrusiveRef
{
public:
    IntrusiveRef() = default;
    // A memberwise copy would duplicate the pointer without raising the count. The vector of slots
    // needs no copying, as it constructs its elements in place.
    IntrusiveRef(const IntrusiveRef&) = delete;
    ~IntrusiveRef() { Reset(nullptr); }
    IntrusiveRef& operator=(const IntrusiveRef&) = delete;
    __attribute__((always_inline)) void Reset(IntrusivelyCounted* object) noexcept
    {
        // The new object is counted before the old one is given up. When both are the same object
        // with a count of 1, it goes 1, 2, 1; in the opposite order it would reach 0 and be
        // deleted while still wanted.
        if (object)
            object->count.fetch_add(1, std::memory_order_relaxed);
        IntrusivelyCounted* old = m_Object;
        m_Object = object;
        // fetch_sub returns the value before the decrement, so 1 means this was the last holder.
        // Acquire and release together make other holders' earlier writes visible to the thread
        // that deletes.
        if (old && old->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete old;
    }

private:
    IntrusivelyCounted* m_Object = nullptr;
};
} // namespace

static void BM_Copy_IntrusiveAtomicCount(benchmark::State& state)
{
    IntrusivelyCounted* object = new IntrusivelyCounted();
    std::vector<IntrusiveRef> slots(kCopies);
    for (auto _ : state)
    {
        for (IntrusiveRef& slot : slots)
            slot.Reset(object);
        benchmark::DoNotOptimize(slots.data());
        for (IntrusiveRef& slot : slots)
            slot.Reset(nullptr);
        benchmark::ClobberMemory();
    }
    // Each pass adds 1,024 and takes 1,024 away, which leaves the creator's 1.
    if (object->count.load() != 1)
        state.SkipWithError("the copies did not give their counts back");
    // Gives up the creator's hold by deleting directly. The slots are destroyed after this, at the
    // end of the function, and must be null by now so that their destructors don't touch the
    // object.
    delete object;
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy_IntrusiveAtomicCount);

static void BM_Copy_SharedPtr(benchmark::State& state)
{
    // The library steps its counts without atomics while the process has
    // never had a second thread; one started and joined first makes these
    // copies count atomically, as Ref's do, in a run of this benchmark alone
    // as in a whole run.
    std::thread([] {}).join();
    const std::shared_ptr<int64_t> object = std::make_shared<int64_t>(0);
    std::vector<std::shared_ptr<int64_t>> slots(kCopies);
    for (auto _ : state)
    {
        for (std::shared_ptr<int64_t>& slot : slots)
            slot = object;
        benchmark::DoNotOptimize(slots.data());
        for (std::shared_ptr<int64_t>& slot : slots)
            slot = nullptr;
        benchmark::ClobberMemory();
    }
    if (object.use_count() != 1)
        state.SkipWithError("the copies did not give their counts back");
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_Copy_SharedPtr);

// ---- New + release against new + delete, 32-byte objects ----

namespace
{
class SmallObject : public managed::Object
{
    MANAGED_CLASS(SmallObject, managed::Object)

public:
    int64_t m_A = 0;
    int64_t m_B = 0;
};

void SmallObject::Describe(managed::ClassBuilder<SmallObject>& d)
{
    d.Name("Benchmarks", "SmallObject", "Benchmarks.dll");
    d.Field("m_A", &SmallObject::m_A, managed::kFieldPublic);
    d.Field("m_B", &SmallObject::m_B, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(SmallObject)

// The plain C++ counterpart: a table pointer and 24 bytes.
struct PlainObject
{
    virtual ~PlainObject() = default;
    int64_t m_A = 0;
    int64_t m_B = 0;
    int64_t m_C = 0;
};
// Two int64_t fields take 16 of SmallObject's 32 bytes, which leaves 16 for its base. PlainObject
// reaches 32 with an 8-byte table pointer and three fields of 8. Adding a field to either one
// breaks the match and stops the build here.
static_assert(sizeof(SmallObject) == 32 && sizeof(PlainObject) == 32);
} // namespace

static void BM_Object_NewDelete(benchmark::State& state)
{
    for (auto _ : state)
    {
        PlainObject* object = new PlainObject();
        // Lets the pointer escape; compilers may otherwise drop a matching new and delete
        // altogether.
        benchmark::DoNotOptimize(object);
        delete object;
    }
}
BENCHMARK(BM_Object_NewDelete);

static void BM_Object_NewRelease(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The sole reference dies at the end of the pass, so creation and release are both inside
        // the timing.
        managed::Ref<SmallObject> object = managed::New<SmallObject>();
        benchmark::DoNotOptimize(object.Get());
    }
}
BENCHMARK(BM_Object_NewRelease);

// ---- Calls through a class reference and an interface reference ----

namespace
{
class IShape : public managed::Interface
{
    MANAGED_INTERFACE(IShape)

public:
    virtual int32_t Corners() = 0;
};

class ShapeFields : public managed::Object
{
    MANAGED_CLASS(ShapeFields, managed::Object)

public:
    int32_t m_Corners = 4;
};

class Shape : public ShapeFields, public IShape
{
    MANAGED_CLASS(Shape, ShapeFields)

public:
    __attribute__((noinline)) int32_t Corners() override { return m_Corners; }
};

void IShape::Describe(managed::ClassBuilder<IShape>& d)
{
    d.Name("Benchmarks", "IShape", "Benchmarks.dll");
    d.Method<&IShape::Corners>("Corners", managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IShape)

void ShapeFields::Describe(managed::ClassBuilder<ShapeFields>& d)
{
    d.Name("Benchmarks", "ShapeFields", "Benchmarks.dll");
    d.Field("m_Corners", &ShapeFields::m_Corners, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ShapeFields)

void Shape::Describe(managed::ClassBuilder<Shape>& d)
{
    // MANAGED_CLASS names just the parent class, so the interface has to be declared here as well
    // as in the C++ base list.
    d.Name("Benchmarks", "Shape", "Benchmarks.dll").Implements<IShape>();
    d.Method<&Shape::Corners>("Corners", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Shape)
} // namespace

static void BM_Call_ThroughClassRef(benchmark::State& state)
{
    managed::Ref<Shape> shape = managed::New<Shape>();
    // Grows by 4 a pass, which would overflow an int32_t after about 537 million passes.
    int64_t total = 0;
    for (auto _ : state)
    {
        // Forces the reference to be treated as unknown on each pass, so the compiler can't settle
        // the call's target once for the whole loop.
        benchmark::DoNotOptimize(shape);
        total += shape->Corners();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_Call_ThroughClassRef);

static void BM_Call_ThroughInterfaceRef(benchmark::State& state)
{
    // The conversion from the class reference to the interface reference happens once, outside the
    // loop; the call alone is measured.
    managed::Ref<IShape> shape = managed::New<Shape>();
    int64_t total = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(shape);
        total += shape->Corners();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_Call_ThroughInterfaceRef);

// ---- String::Create against a plain conversion, 21 to 31 UTF-8 bytes ----

namespace
{
// One byte per character, so the UTF-16 length equals the byte count: the first text is 25 bytes
// and 25 units.
const std::string_view kAsciiTexts[] = {
    "The quick brown fox jumps", "Lorem ipsum dolor sit amet.", "MainCamera/Rig/LeftHand/Palm", "Assets/Scenes/Level01.scene",
    "transform.localPosition.x",
};
// Characters of two and three bytes make the result shorter than the input: the Japanese text is
// 27 bytes but 9 units.
const std::string_view kMixedTexts[] = {
    "Grüße aus München, Köln!", "Ελληνικά κείμενα εδώ", "Café crème brûlée à Paris", "日本語のテキスト例",
};
} // namespace

template <size_t N> static void RunPlainConversion(benchmark::State& state, const std::string_view (&texts)[N])
{
    size_t i = 0;
    for (auto _ : state)
    {
        // N is deduced from the array, so the index wraps at its real length: with five texts, the
        // sixth pass starts again at the first.
        const std::string_view text = texts[i++ % N];
        std::u16string units;
        // The byte count is an upper bound, as UTF-8 sequences of 1, 2, 3 and 4 bytes become 1, 1,
        // 1 and 2 units. The second resize cuts the string to the returned length, for example
        // from 27 units to 9.
        units.resize(text.size());
        units.resize(ConvertUTF8toUTF16(text, reinterpret_cast<uint16_t*>(units.data())));
        benchmark::DoNotOptimize(units.data());
    }
}

template <size_t N> static void RunStringCreate(benchmark::State& state, const std::string_view (&texts)[N])
{
    size_t i = 0;
    for (auto _ : state)
    {
        const std::string_view text = texts[i++ % N];
        managed::Ref<managed::String> string = managed::String::Create(text);
        benchmark::DoNotOptimize(string.Get());
    }
}

static void BM_Text_PlainConversion_Ascii(benchmark::State& state)
{
    RunPlainConversion(state, kAsciiTexts);
}
BENCHMARK(BM_Text_PlainConversion_Ascii);

static void BM_Text_StringCreate_Ascii(benchmark::State& state)
{
    RunStringCreate(state, kAsciiTexts);
}
BENCHMARK(BM_Text_StringCreate_Ascii);

static void BM_Text_PlainConversion_Mixed(benchmark::State& state)
{
    RunPlainConversion(state, kMixedTexts);
}
BENCHMARK(BM_Text_PlainConversion_Mixed);

static void BM_Text_StringCreate_Mixed(benchmark::State& state)
{
    RunStringCreate(state, kMixedTexts);
}
BENCHMARK(BM_Text_StringCreate_Mixed);

// ---- Dropping objects with a weak handle each, against dropping them bare ----

template <bool kWeak> static void RunDrop(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::vector<managed::GCHandle> handles;
    for (auto _ : state)
    {
        // Building the array, its objects and their handles is left out of the timing.
        state.PauseTiming();
        managed::Ref<managed::Array<managed::Ref<SmallObject>>> objects = managed::NewArray<managed::Ref<SmallObject>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            objects->Data()[i] = managed::New<SmallObject>();
            // With kWeak false the vector stays empty, and the freeing loop below has nothing to
            // do.
            if (kWeak)
                handles.push_back(managed::NewGCHandle(objects->Data()[i].Get(), managed::kGCHandleWeak));
        }
        state.ResumeTiming();
        // The timed step: the array's last reference goes, and with it the references it holds to
        // the objects. Weak handles don't keep their targets alive, so the objects die here in
        // both variants.
        objects = nullptr;
        state.PauseTiming();
        // The handles outlive their objects and are freed separately, untimed.
        for (managed::GCHandle handle : handles)
            managed::FreeGCHandle(handle);
        // Without this, the next pass would free the same handles again.
        handles.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

static void BM_Drop_Objects(benchmark::State& state)
{
    RunDrop<false>(state);
}
BENCHMARK(BM_Drop_Objects)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_Drop_ObjectsWithWeakHandles(benchmark::State& state)
{
    RunDrop<true>(state);
}
BENCHMARK(BM_Drop_ObjectsWithWeakHandles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- A collection over 1,000,000 live objects, without and with 10% garbage ----

namespace
{
class ChainNode : public managed::Object
{
    MANAGED_CLASS(ChainNode, managed::Object)

public:
    managed::Ref<ChainNode> m_Next;
};

void ChainNode::Describe(managed::ClassBuilder<ChainNode>& d)
{
    d.Name("Benchmarks", "ChainNode", "Benchmarks.dll");
    d.Field("m_Next", &ChainNode::m_Next, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(ChainNode)

constexpr int32_t kLiveObjects = 1000000;

// 1,000,000 live objects: an array of nodes, each also pointing at the next.
managed::Ref<managed::Array<managed::Ref<ChainNode>>> MakeLiveHeap()
{
    // The array counts as an object too: 999,999 nodes and the array make 1,000,000.
    managed::Ref<managed::Array<managed::Ref<ChainNode>>> nodes = managed::NewArray<managed::Ref<ChainNode>>(kLiveObjects - 1);
    for (int32_t i = 0; i < kLiveObjects - 1; ++i)
    {
        nodes->Data()[i] = managed::New<ChainNode>();
        // Links the previous node to this one, so the first node has no predecessor to link and
        // the last keeps a null m_Next.
        if (i > 0)
            nodes->Data()[i - 1]->m_Next = nodes->Data()[i];
    }
    return nodes;
}
} // namespace

template <bool kGarbage> static void RunCollection(benchmark::State& state)
{
    managed::Ref<managed::Array<managed::Ref<ChainNode>>> live = MakeLiveHeap();
    // Clears out garbage left from before, so it's neither timed nor added to freed.
    managed::CollectGarbage();
    size_t freed = 0;
    for (auto _ : state)
    {
        if (kGarbage)
        {
            // Garbage is made anew for each pass, since the previous collection has already taken
            // the last batch.
            state.PauseTiming();
            // 100,000 unreachable pairs, each a cycle.
            for (int32_t i = 0; i < kLiveObjects / 20; ++i)
            {
                // The loop runs 1,000,000 / 20 = 50,000 times and makes two nodes a time: 100,000
                // objects, a tenth of the live heap. When a goes out of scope, the second node
                // still refers to the first, so reference counts alone can't free the pair.
                managed::Ref<ChainNode> a = managed::New<ChainNode>();
                a->m_Next = managed::New<ChainNode>();
                a->m_Next->m_Next = a;
            }
            state.ResumeTiming();
        }
        freed += managed::CollectGarbage();
    }
    // Reported as an average per collection, so the figure doesn't depend on how many iterations
    // ran.
    state.counters["freed"] = static_cast<double>(freed) / static_cast<double>(state.iterations());
}

static void BM_Collect_1M_NoGarbage(benchmark::State& state)
{
    RunCollection<false>(state);
}
BENCHMARK(BM_Collect_1M_NoGarbage)->Unit(benchmark::kMillisecond);

static void BM_Collect_1M_TenPercentGarbage(benchmark::State& state)
{
    RunCollection<true>(state);
}
BENCHMARK(BM_Collect_1M_TenPercentGarbage)->Unit(benchmark::kMillisecond);
