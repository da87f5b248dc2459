/*
 * Checks the arithmetic, timing and JSON output of event data without any managed objects. A
 * list-backed collector supplies the samples, Update advances the clocks by chosen frame times,
 * and a recording dispatcher keeps the reports as text. Helpers build configured event data and
 * turn a list of samples into one report; tests that need the collector's call count build the
 * data themselves. Clock checks use exact small steps, while the frame-rate test allows for
 * rounding in the accumulated time.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/ContinuousEvent/Tests/ContinuousEventTestSupport.h"

namespace
{
using namespace ContinuousEvent;
using VeltoEngine::Analytics::EventDataConfig;

EventDataConfig Config(float interval, float period, const char* thresholds = "")
{
    EventDataConfig config;
    config.collectorName = "source";
    config.interval = interval;
    config.period = period;
    config.histogramThresholds = thresholds;
    return config;
}

// An event data sampling the values in turn; the caller releases it.
template <class T> EventDataT<T>* MakeData(std::vector<T> values, const EventDataConfig& config)
{
    auto* collector = NewCounted<cetest::ListCollector<T>>(std::move(values));
    auto* data = NewCounted<EventDataT<T>>(collector);
    // The event data holds its own reference to the collector, so the creating one can go here.
    // Without this release the collector would outlive the test.
    collector->Release();
    data->Configure(core::string("shop.fps.v3"), true, config);
    return data;
}

// Deduces the value type from the pointer and adopts its reference, so a test need not spell out
// the type again or release the data by hand.
struct DataRef
{
    template <class T> static CountedRef<EventDataT<T>> Of(EventDataT<T>* data) { return CountedRef<EventDataT<T>>::Adopt(data); }
};

// The member's text as it stands in the JSON (up to the next ',' or '}').
std::string Member(const std::string& json, const std::string& key)
{
    // The quotes and colon keep a key from matching inside a longer one. This works for plain
    // values only: the text of "histogram" would be cut at its first comma or brace.
    const std::string quoted = "\"" + key + "\":";
    const size_t at = json.find(quoted);
    if (at == std::string::npos)
        return "<none>";
    const size_t start = at + quoted.size();
    const size_t end = json.find_first_of(",}", start);
    return json.substr(start, end - start);
}

// Takes each sample with one call of one whole interval, then reports.
template <class T> std::string ReportOf(std::vector<T> samples, const char* thresholds = "")
{
    // The period of 1000 is longer than any sample list used here, so Update does not send a
    // report by itself and the one returned comes from Finish. The samples are copied, since their
    // number is still needed for the loop.
    auto data = DataRef::Of(MakeData<T>(samples, Config(1.0f, 1000.0f, thresholds)));
    cetest::RecordingDispatcher dispatcher;
    for (size_t i = 0; i < samples.size(); ++i)
        data->Update(dispatcher, 1.0f);
    data->Finish(dispatcher);
    return dispatcher.reports.empty() ? std::string() : dispatcher.reports.back();
}
} // namespace

TEST(ContinuousEventData, MeanAndVarianceFollowTheRunningStepsOfEachType)
{
    struct Case
    {
        std::vector<float> samples;
        const char* mean;
        const char* variance;
    };
    // The variance divides by count - 1: for 1 and 3 the squared deviations sum to 2, giving 2 / 1
    // = 2. A single sample reports 0 rather than dividing by zero. The reversed list shows that
    // order does not change these results.
    const Case cases[] = {
        {{5.0f}, "5.0", "0.0"},
        {{1.0f, 3.0f}, "2.0", "2.0"},
        {{1.0f, 2.0f, 3.0f}, "2.0", "1.0"},
        {{3.0f, 2.0f, 1.0f}, "2.0", "1.0"},
    };
    for (const Case& c : cases)
    {
        const std::string json = ReportOf<float>(c.samples);
        EXPECT_EQ(Member(json, "mean"), c.mean) << json;
        EXPECT_EQ(Member(json, "variance"), c.variance) << json;
        EXPECT_EQ(Member(json, "count"), std::to_string(c.samples.size())) << json;
    }

    // Integer steps truncate: 1, then 1 + (2 - 1) / 2 = 1.
    const std::string integer = ReportOf<int32_t>({1, 2});
    EXPECT_EQ(Member(integer, "mean"), "1") << integer;
    EXPECT_EQ(Member(integer, "min"), "1");
    EXPECT_EQ(Member(integer, "max"), "2");

    // The squared deviations from 3 are 4, 1, 0, 1 and 4; their sum of 10 divided by 4 gives 2.5.
    const std::string precise = ReportOf<double>({1.0, 2.0, 3.0, 4.0, 5.0});
    EXPECT_EQ(Member(precise, "mean"), "3.0") << precise;
    EXPECT_EQ(Member(precise, "variance"), "2.5") << precise;
}

TEST(ContinuousEventData, TheMembersComeInTheirOrderWithTheMeasuredTimeLast)
{
    // Two samples take two frames of one second, hence the 2000 ms below. The collector's own time
    // is measured and varies from run to run, so only its key is looked for.
    const std::string json = ReportOf<float>({4.0f, 2.0f});
    const std::vector<std::string> keys = {
        "\"min\":2.0", "\"max\":4.0", "\"mean\":3.0", "\"variance\":", "\"count\":2", "\"elapsed_time_ms\":2000", "\"collector_perf_ns\":"};
    size_t previous = 0;
    for (const std::string& key : keys)
    {
        const size_t at = json.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << json;
        // Each key must start no earlier than the one before it, which turns a set of searches
        // into a check of their order.
        EXPECT_GE(at, previous) << key;
        previous = at;
    }
    EXPECT_EQ(json.find("histogram"), std::string::npos) << "no thresholds, no histogram";
}

TEST(ContinuousEventData, ResetGivesEachTypeItsInitialExtremes)
{
    auto single = DataRef::Of(MakeData<float>({}, Config(1.0f, 10.0f)));
    EXPECT_EQ(single->GetMinimum(), FLT_MAX);
    EXPECT_EQ(single->GetMaximum(), -FLT_MAX);
    auto precise = DataRef::Of(MakeData<double>({}, Config(1.0f, 10.0f)));
    EXPECT_EQ(precise->GetMinimum(), DBL_MAX);
    EXPECT_EQ(precise->GetMaximum(), -DBL_MAX);
    auto integer = DataRef::Of(MakeData<int32_t>({7}, Config(1.0f, 10.0f)));
    EXPECT_EQ(integer->GetMinimum(), INT_MAX);
    // This is -INT_MAX, one above INT_MIN, and so mirrors -FLT_MAX and -DBL_MAX.
    EXPECT_EQ(integer->GetMaximum(), -2147483647);

    cetest::RecordingDispatcher dispatcher;
    integer->Update(dispatcher, 1.0f);
    EXPECT_EQ(integer->GetMinimum(), 7);
    // Half an interval takes no sample but leaves 0.5 on the sample clock, giving the two kinds of
    // reset something to differ on.
    integer->Update(dispatcher, 0.5f);
    // With false the statistics are emptied and the clocks go on; with true, further down, the
    // clocks return to zero as well.
    integer->Reset(false);
    EXPECT_EQ(integer->GetCount(), 0);
    EXPECT_EQ(integer->GetMaximum(), -2147483647);
    EXPECT_FLOAT_EQ(integer->GetSampleClock(), 0.5f) << "the clocks stay";
    integer->Reset(true);
    EXPECT_EQ(integer->GetSampleClock(), 0.0f);
    EXPECT_EQ(integer->GetReportClock(), 0.0f);
}

TEST(ContinuousEventData, SixtyFramesASecondGiveAboutTenSamplesInEachTenSecondReport)
{
    auto data = DataRef::Of(MakeData<float>({16.0f}, Config(1.0f, 10.0f)));
    cetest::RecordingDispatcher dispatcher;
    // 1830 frames make 30.5 seconds. The extra half second lets the third report finish even if
    // the summed 1/60 steps fall slightly short of 30.
    for (int frame = 0; frame < 60 * 30 + 30; ++frame)
        data->Update(dispatcher, 1.0f / 60.0f);
    ASSERT_EQ(dispatcher.reports.size(), 3u);
    for (const std::string& report : dispatcher.reports)
    {
        const int count = std::stoi(Member(report, "count"));
        // Rounding can put a sample just before or just after the end of a report, so neighbouring
        // reports may differ by one around ten.
        EXPECT_GE(count, 9) << report;
        EXPECT_LE(count, 11) << report;
        // A report goes out only once its clock has reached the period, so the elapsed time may
        // exceed 10 seconds but not fall below it.
        EXPECT_GE(std::stoull(Member(report, "elapsed_time_ms")), 10000u) << report;
        EXPECT_EQ(Member(report, "mean"), "16.0");
    }
}

TEST(ContinuousEventData, ALongFrameTakesOneSampleAndTheNextFramesCatchUpOneEach)
{
    // The test keeps its own reference in order to read the call count, and gives it back at the
    // end.
    auto* collector = NewCounted<cetest::ListCollector<float>>(std::vector<float>{1.0f});
    auto data = DataRef::Of(NewCounted<EventDataT<float>>(collector));
    data->Configure(core::string("fps"), true, Config(1.0f, 100.0f));
    cetest::RecordingDispatcher dispatcher;

    data->Update(dispatcher, 5.0f);
    EXPECT_EQ(collector->calls, 1);
    // One interval is subtracted for the one sample taken, 5 - 1 = 4; the rest stays on the clock
    // as a backlog.
    EXPECT_FLOAT_EQ(data->GetSampleClock(), 4.0f);

    // The clock goes 4.01, 3.02, 2.03, 1.04 before each catch-up sample and loses 1 every time. At
    // 0.05 the backlog is used up, so the last two frames take no sample.
    const int expectedCalls[] = {2, 3, 4, 5, 5, 5};
    for (int expected : expectedCalls)
    {
        data->Update(dispatcher, 0.01f);
        EXPECT_EQ(collector->calls, expected) << "sample clock " << data->GetSampleClock();
    }
    EXPECT_LT(data->GetSampleClock(), 1.0f);
    EXPECT_EQ(data->GetCount(), 5);
    collector->Release();
}

TEST(ContinuousEventData, AReportWithoutSamplesSendsNothingButRestartsTheWindow)
{
    // The interval of 100 is never reached, so the report falls due without a single sample.
    auto data = DataRef::Of(MakeData<float>({1.0f}, Config(100.0f, 2.0f)));
    cetest::RecordingDispatcher dispatcher;
    data->Update(dispatcher, 1.5f);
    data->Update(dispatcher, 1.0f);
    EXPECT_TRUE(dispatcher.reports.empty());
    // The clock reached 2.5 and gave up one period of 2. The remainder carries over, so the time
    // past the end counts towards the next report.
    EXPECT_FLOAT_EQ(data->GetReportClock(), 0.5f);
}

TEST(ContinuousEventData, ADisabledEventIgnoresItsFrames)
{
    auto* collector = NewCounted<cetest::ListCollector<float>>(std::vector<float>{1.0f});
    auto data = DataRef::Of(NewCounted<EventDataT<float>>(collector));
    // With interval and period both 1, a single enabled frame of one second would sample and
    // report, so five silent frames show that the flag stops both.
    data->Configure(core::string("fps"), false, Config(1.0f, 1.0f));
    cetest::RecordingDispatcher dispatcher;
    for (int i = 0; i < 5; ++i)
        data->Update(dispatcher, 1.0f);
    EXPECT_EQ(collector->calls, 0);
    EXPECT_EQ(data->GetReportClock(), 0.0f);
    EXPECT_TRUE(dispatcher.reports.empty());
    collector->Release();
}

TEST(ContinuousEventData, ThresholdsTextBecomesSortedBucketsUnderTheLowestValue)
{
    auto data = DataRef::Of(MakeData<float>({5.0f, 25.0f, 100.0f}, Config(1.0f, 1000.0f, "10,30,20")));
    const dynamic_array<float>& thresholds = data->GetHistogramThresholds();
    ASSERT_EQ(thresholds.size(), 4u);
    EXPECT_EQ(thresholds[0], -FLT_MAX);
    EXPECT_EQ(thresholds[1], 10.0f);
    EXPECT_EQ(thresholds[2], 20.0f);
    EXPECT_EQ(thresholds[3], 30.0f);

    cetest::RecordingDispatcher dispatcher;
    for (int i = 0; i < 3; ++i)
        data->Update(dispatcher, 1.0f);
    // A sample counts under the first threshold above it, and one beyond the last threshold joins
    // the last bucket, as 100 does here. Nothing lies below the lowest value, so index 0 stays 0.
    const dynamic_array<uint32_t>& counts = data->GetHistogramCounts();
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 1u) << "5 under 10";
    EXPECT_EQ(counts[2], 0u);
    EXPECT_EQ(counts[3], 2u) << "25 and 100 under 30";

    data->Finish(dispatcher);
    ASSERT_EQ(dispatcher.reports.size(), 1u);
    const std::string& json = dispatcher.reports[0];
    // Buckets without samples are left out, so 20 does not appear. Floating-point thresholds
    // become keys with six decimals.
    EXPECT_NE(json.find(R"("histogram":{"10.000000":1,"30.000000":2})"), std::string::npos) << json;

    data->Reset(false);
    // The reset zeroes the counts but keeps the buckets, so index 3 can still be read.
    EXPECT_EQ(data->GetHistogramCounts()[3], 0u);
}

TEST(ContinuousEventData, HistogramMembersAreOrderedAsTextNotAsNumbers)
{
    const std::string single = ReportOf<float>({3.0f, 7.0f}, "5,10");
    // As text "10.000000" comes before "5.000000", because '1' sorts before '5'. A reader that
    // needs numeric order has to sort the keys itself.
    EXPECT_NE(single.find(R"("histogram":{"10.000000":1,"5.000000":1})"), std::string::npos) << single;

    const std::string precise = ReportOf<double>({-1.5, 0.25}, "-1.25,0.5");
    EXPECT_NE(precise.find(R"("histogram":{"-1.250000":1,"0.500000":1})"), std::string::npos) << precise;

    // The samples 3, 7 and 12 fall under 5, 10 and 20. Integer keys carry no decimals.
    const std::string integer = ReportOf<int32_t>({3, 7, 12}, "5,10,20");
    EXPECT_NE(integer.find(R"("histogram":{"10":1,"20":1,"5":1})"), std::string::npos) << integer;
}

TEST(ContinuousEventData, ThresholdListsOfAnyLengthAndUnreadableTexts)
{
    // More values than fit the stack buffer.
    std::string many;
    for (int i = 1; i <= 600; ++i)
        many.append(i > 1 ? "," : "").append(std::to_string(i));
    auto wide = DataRef::Of(MakeData<double>({}, Config(1.0f, 10.0f, many.c_str())));
    // The 600 parsed values follow the lowest value at index 0, so the last of them stands at
    // index 600.
    ASSERT_EQ(wide->GetHistogramThresholds().size(), 601u);
    EXPECT_EQ(wide->GetHistogramThresholds()[600], 600.0);

    // No digits convert to 0.
    auto unreadable = DataRef::Of(MakeData<int32_t>({}, Config(1.0f, 10.0f, "abc,7")));
    const dynamic_array<int32_t>& thresholds = unreadable->GetHistogramThresholds();
    ASSERT_EQ(thresholds.size(), 3u);
    EXPECT_EQ(thresholds[0], -2147483647);
    EXPECT_EQ(thresholds[1], 0);
    EXPECT_EQ(thresholds[2], 7);

    // A count of 0 removes the leading lowest value too, and the counts are emptied along with the
    // thresholds so that both arrays keep the same length.
    unreadable->SetHistogramThresholds(0, nullptr);
    EXPECT_TRUE(unreadable->GetHistogramThresholds().empty());
    EXPECT_TRUE(unreadable->GetHistogramCounts().empty());
}

TEST(ContinuousEventData, LargeIntegerSamplesWrapInsteadOfOverflowing)
{
    // The squared deviations do not fit 32 bits; the statistics stay 32-bit
    // arithmetic without stopping the program.
    const std::string json = ReportOf<int32_t>({2000000000, -2000000000, 2000000000});
    // The step from 2000000000 to -2000000000 is -4000000000, already outside 32 bits. Minimum,
    // maximum and count need no such difference and stay exact; mean and variance may wrap, so
    // they are not compared.
    EXPECT_EQ(Member(json, "min"), "-2000000000") << json;
    EXPECT_EQ(Member(json, "max"), "2000000000") << json;
    EXPECT_EQ(Member(json, "count"), "3") << json;
}
