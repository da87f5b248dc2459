/*
 * Checks how value-type factories connect managed objects to continuous-event statistics. Small
 * managed classes act as sources; a factory found by managed type name wraps one of them, creates
 * event data, and the tests then drive that data with Update or call its collector directly. The
 * cases cover sampling, narrowing of 64-bit values, sources that give no value, rebinding of a
 * collector and thresholds read from managed arrays. The fixture loads the managed runtime and the
 * test assembly before the first test body, and every test gets a new manager and recording host.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventFactory.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/Tests/ContinuousEventTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace cecollectortest
{
// Value sources as scripts give them: objects with a parameterless Invoke.
class FloatSource : public managed::Object
{
    MANAGED_CLASS(FloatSource, managed::Object)
public:
    float Invoke()
    {
        // Counting the calls lets a test tell a fresh sample from a value that was kept.
        ++calls;
        return value;
    }
    float value = 0.0f;
    int32_t calls = 0;
};
void FloatSource::Describe(managed::ClassBuilder<FloatSource>& d)
{
    d.Name("Game", "FloatSource", "ContinuousEventTests.dll");
    // The method is registered under the name "Invoke", the name by which the collector finds it
    // on a source.
    d.Method<&FloatSource::Invoke>("Invoke");
}
MANAGED_CLASS_DEFINE(FloatSource)

class LongSource : public managed::Object
{
    MANAGED_CLASS(LongSource, managed::Object)
public:
    int64_t Invoke() { return value; }
    int64_t value = 0;
};
void LongSource::Describe(managed::ClassBuilder<LongSource>& d)
{
    d.Name("Game", "LongSource", "ContinuousEventTests.dll");
    d.Method<&LongSource::Invoke>("Invoke");
}
MANAGED_CLASS_DEFINE(LongSource)

class ThrowingSource : public managed::Object
{
    MANAGED_CLASS(ThrowingSource, managed::Object)
public:
    // Raises instead of returning, so a caller gets no double from it at all.
    double Invoke() { managed::RaiseInvalidOperationException("no value"); }
};
void ThrowingSource::Describe(managed::ClassBuilder<ThrowingSource>& d)
{
    d.Name("Game", "ThrowingSource", "ContinuousEventTests.dll");
    d.Method<&ThrowingSource::Invoke>("Invoke");
}
MANAGED_CLASS_DEFINE(ThrowingSource)

// No Invoke at all.
class Silent : public managed::Object
{
    MANAGED_CLASS(Silent, managed::Object)
};
void Silent::Describe(managed::ClassBuilder<Silent>& d)
{
    d.Name("Game", "Silent", "ContinuousEventTests.dll");
}
MANAGED_CLASS_DEFINE(Silent)

void RegisterAssembly(managed::Image& image)
{
    image.Register<FloatSource>();
    image.Register<LongSource>();
    image.Register<ThrowingSource>();
    image.Register<Silent>();
}

class ContinuousEventCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The function-local static runs this block once per process, however many tests use the
        // fixture. Its result is kept, so a failed load fails every later SetUp too.
        static const bool loaded = []
        {
            managed::InitializeRuntime();
            const bool ok = managed::LoadAssembly({"ContinuousEventTests.dll", &RegisterAssembly});
            InstallScriptingObjectHandles();
            return ok;
        }();
        // A fatal failure in SetUp makes the framework skip the test body, so no test touches
        // managed objects without the assembly.
        ASSERT_TRUE(loaded);
    }

    // The manager's value-type factory of that managed type name.
    ContinuousEvent::ScriptingObjectTypeToFactory& TypeFactory(const char* name)
    {
        ContinuousEvent::ScriptingObjectTypeToFactory* factory = m_Manager.FindTypeFactory(core::string(name));
        EXPECT_NE(factory, nullptr) << name;
        return *factory;
    }

    // Declared before the manager, which keeps a pointer to it: members are destroyed in reverse
    // order, so the host is still alive when the manager goes.
    cetest::RecordingHost m_Host;
    ContinuousEvent::Manager m_Manager{&m_Host};
};

using namespace ContinuousEvent;
using VeltoEngine::Analytics::EventDataConfig;

// With an interval of 1, one Update of 1.0f takes exactly one sample. The period of 100 lies far
// beyond the few seconds these tests simulate, so no report ends and resets the statistics before
// they are read.
EventDataConfig EverySecond()
{
    EventDataConfig config;
    config.collectorName = "source";
    config.interval = 1.0f;
    config.period = 100.0f;
    return config;
}
} // namespace cecollectortest

using namespace cecollectortest;

TEST_F(ContinuousEventCollectorTest, AFactoryOfAManagedSourceSamplesItsInvoke)
{
    managed::Ref<FloatSource> source = managed::New<FloatSource>();
    source->value = 2.5f;
    // CreateFactory hands its caller a reference, which Adopt takes over without adding another;
    // the same holds for CreateEventData below.
    CountedRef<Factory> factory = CountedRef<Factory>::Adopt(TypeFactory("System.Single").CreateFactory(source.Get()));
    ASSERT_TRUE(factory);
    auto data = CountedRef<EventData>::Adopt(factory->CreateEventData(core::string("source")));
    ASSERT_TRUE(data);
    // The cast succeeds only if the factory for "System.Single" made float statistics, so it
    // checks the mapping from type name to value type.
    auto* typed = dynamic_cast<EventDataT<float>*>(data.Get());
    ASSERT_NE(typed, nullptr);
    data->Configure(core::string("shop.fps.v3"), true, EverySecond());

    cetest::RecordingDispatcher dispatcher;
    data->Update(dispatcher, 1.0f);
    source->value = 4.5f;
    data->Update(dispatcher, 1.0f);
    EXPECT_EQ(source->calls, 2);
    EXPECT_EQ(typed->GetMinimum(), 2.5f);
    EXPECT_EQ(typed->GetMaximum(), 4.5f);
    // The running mean starts at 2.5 and moves by (4.5 - 2.5) / 2 to 3.5. These values are exact
    // in binary, so plain equality holds.
    EXPECT_EQ(typed->GetMean(), 3.5f);
}

TEST_F(ContinuousEventCollectorTest, ASixtyFourBitSourceIsReadAsItsLowThirtyTwoBits)
{
    managed::Ref<LongSource> source = managed::New<LongSource>();
    // The value is 4294967301, or 0x100000005. Dropping the high half leaves 5, where a saturating
    // conversion would give 2147483647.
    source->value = (int64_t(1) << 32) + 5;
    CountedRef<Factory> factory = CountedRef<Factory>::Adopt(TypeFactory("System.Int64").CreateFactory(source.Get()));
    auto data = CountedRef<EventData>::Adopt(factory->CreateEventData(core::string("source")));
    auto* typed = dynamic_cast<EventDataT<int32_t>*>(data.Get());
    ASSERT_NE(typed, nullptr);
    data->Configure(core::string("counts"), true, EverySecond());
    cetest::RecordingDispatcher dispatcher;
    data->Update(dispatcher, 1.0f);
    EXPECT_EQ(typed->GetMaximum(), 5);
}

TEST_F(ContinuousEventCollectorTest, ASourceWithoutInvokeOrThatThrowsReadsZero)
{
    managed::Ref<Silent> silent = managed::New<Silent>();
    // The factory is a local object and is declared before quietData, so the event data is
    // released first at the end of the test.
    FactoryForScriptingObjectT<float> quiet(silent.Get());
    auto quietData = CountedRef<EventData>::Adopt(quiet.CreateEventData(core::string("source")));
    // A missing Invoke shows up as a null method, and Collect then answers 0 instead of failing.
    EXPECT_EQ(quiet.FindCollector(core::string("source"))->GetInvokeMethod(), nullptr);
    EXPECT_EQ(quiet.FindCollector(core::string("source"))->Collect(), 0.0f);

    managed::Ref<ThrowingSource> throwing = managed::New<ThrowingSource>();
    // The raw pointer carries the reference from NewCounted, which the Release at the end gives
    // back. The checks in between are non-fatal, so that line is reached even when one of them
    // fails.
    CollectorScriptingObjectT<double>* collector = NewCounted<CollectorScriptingObjectT<double>>(throwing.Get());
    {
        LogCapture log;
        // The managed exception stops inside Collect: the caller sees 0.0, and the message goes to
        // the log.
        EXPECT_EQ(collector->Collect(), 0.0);
        EXPECT_TRUE(log.Contains("no value")) << "the call logs what the source threw";
    }
    collector->Release();
}

TEST_F(ContinuousEventCollectorTest, ACollectorNameKeepsItsFirstCollectorAndRebindingSwitchesItsSource)
{
    managed::Ref<FloatSource> first = managed::New<FloatSource>();
    first->value = 1.0f;
    managed::Ref<FloatSource> second = managed::New<FloatSource>();
    second->value = 9.0f;
    ScriptingObjectTypeToFactory& types = TypeFactory("System.Single");
    CountedRef<Factory> factory = CountedRef<Factory>::Adopt(types.CreateFactory(first.Get()));
    // The unchecked cast relies on "System.Single" producing a float factory, which the first test
    // of this fixture establishes for the event data.
    auto* typed = static_cast<FactoryForScriptingObjectT<float>*>(factory.Get());

    auto a = CountedRef<EventData>::Adopt(factory->CreateEventData(core::string("source")));
    CollectorScriptingObjectT<float>* kept = typed->FindCollector(core::string("source"));
    auto b = CountedRef<EventData>::Adopt(factory->CreateEventData(core::string("source")));
    // The second CreateEventData under the same name reuses the collector, so both event data
    // sample one shared source.
    EXPECT_EQ(typed->GetCollectorCount(), 1u);
    EXPECT_EQ(typed->FindCollector(core::string("source")), kept);

    // Rebinding replaces the source inside the existing collector, so the pointer in kept stays
    // valid and now reads 9 instead of 1. The single call counted on second comes from Collect,
    // not from the rebinding.
    types.RebindCollector(*factory, core::string("source"), second.Get());
    EXPECT_EQ(kept->Collect(), 9.0f);
    EXPECT_EQ(second->calls, 1);

    // A factory of another value type is left alone.
    TypeFactory("System.Double").RebindCollector(*factory, core::string("source"), first.Get());
    // Had the double factory taken effect, the collector would now read first and return 1.
    EXPECT_EQ(kept->Collect(), 9.0f);
}

// A 64-bit source's thresholds come from an array of 8-byte elements; each
// gives its low 32 bits, as its samples do.
TEST_F(ContinuousEventCollectorTest, ThresholdsOfASixtyFourBitSourceTakeEachElementsLow32Bits)
{
    ScriptingClass int64Class = FindCorlibClass("System", "Int64");
    ASSERT_NE(int64Class, nullptr);
    // The low halves are 30, 10 and -7; a negative value that fits 32 bits keeps its sign. Reading
    // the array in 4-byte steps on a little-endian machine would give 30, 2 and 10 instead, which
    // the checks below would catch.
    const int64_t given[] = {(int64_t{2} << 32) + 30, 10, -7};
    ScriptingArrayRef values = NewScriptingArray(int64Class, sizeof(int64_t), 3);
    // The element size passed here has to equal the one the array was made with, or the addresses
    // would not fall on its elements.
    for (int i = 0; i < 3; ++i)
        *static_cast<int64_t*>(ScriptingArrayElementAddress(values.Get(), i, sizeof(int64_t))) = given[i];

    managed::Ref<LongSource> source = managed::New<LongSource>();
    CountedRef<Factory> factory = CountedRef<Factory>::Adopt(TypeFactory("System.Int64").CreateFactory(source.Get()));
    auto data = CountedRef<EventData>::Adopt(factory->CreateEventData(core::string("source")));
    auto* typed = dynamic_cast<EventDataT<int32_t>*>(data.Get());
    ASSERT_NE(typed, nullptr);

    TypeFactory("System.Int64").SetThresholdsFromArray(*data, 3, values.Get());
    const auto& thresholds = typed->GetHistogramThresholds();
    // Three given values make four entries, because index 0 holds the lowest value of the type and
    // the sorted thresholds follow it.
    ASSERT_EQ(thresholds.size(), 4u);
    EXPECT_EQ(thresholds[1], -7);
    EXPECT_EQ(thresholds[2], 10);
    EXPECT_EQ(thresholds[3], 30);
}

TEST_F(ContinuousEventCollectorTest, ThresholdsFromAManagedArrayNeverReadPastItsEnd)
{
    ScriptingClass single = FindCorlibClass("System", "Single");
    ASSERT_NE(single, nullptr);
    ScriptingArrayRef values = NewScriptingArray(single, sizeof(float), 3);
    const float given[] = {30.0f, 10.0f, 20.0f};
    for (int i = 0; i < 3; ++i)
        *static_cast<float*>(ScriptingArrayElementAddress(values.Get(), i, sizeof(float))) = given[i];

    managed::Ref<FloatSource> source = managed::New<FloatSource>();
    CountedRef<Factory> factory = CountedRef<Factory>::Adopt(TypeFactory("System.Single").CreateFactory(source.Get()));
    auto data = CountedRef<EventData>::Adopt(factory->CreateEventData(core::string("source")));
    auto* typed = static_cast<EventDataT<float>*>(data.Get());

    // A count of 2 takes the first two elements, 30 and 10, and sorts them afterwards. Sorting the
    // whole array first would give 10 and 20.
    TypeFactory("System.Single").SetThresholdsFromArray(*data, 2, values.Get());
    ASSERT_EQ(typed->GetHistogramThresholds().size(), 3u);
    EXPECT_EQ(typed->GetHistogramThresholds()[1], 10.0f);
    EXPECT_EQ(typed->GetHistogramThresholds()[2], 30.0f);

    // A count past the array's length takes what the array holds.
    TypeFactory("System.Single").SetThresholdsFromArray(*data, 1000, values.Get());
    // Three elements plus the leading lowest value; the requested 1000 is cut to the array's
    // length.
    EXPECT_EQ(typed->GetHistogramThresholds().size(), 4u);
    // A null array clears the thresholds whatever the count says.
    TypeFactory("System.Single").SetThresholdsFromArray(*data, 5, nullptr);
    EXPECT_TRUE(typed->GetHistogramThresholds().empty());

    // Event data of another value type is left alone.
    TypeFactory("System.Single").SetThresholdsFromArray(*data, 3, values.Get());
    // A count of 0 would empty thresholds of the matching type, so the four entries that remain
    // show that the call was ignored.
    TypeFactory("System.Int32").SetThresholdsFromArray(*data, 0, values.Get());
    EXPECT_EQ(typed->GetHistogramThresholds().size(), 4u);
}
