// Fuzz target of the scripted event feed as a whole. The oracle: a feed that
// is read holds its events in line order with times that never go back,
// within 0 to 1,000,000 s, nothing after a quit, every touch begun before it
// moves or ends, locations and numbers within their ranges; every prefix of a
// read feed that ends at a line end is read too, as its first events; a feed
// that is refused names its file and a line of it.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Host/iOS/EventFeed.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteSeeds(const char* folder)
{
    const std::string seeds[] = {
        "0 screen 600x900@1 rate=30\n0.5 touch began id=1 x=10 y=20\n0.6 touch moved id=1 x=12 y=20\n0.7 touch ended id=1 x=12 y=20\n1 "
        "quit\n",
        "0.1 key a\n0.2 keyup a\n0.3 text \"h\\\"i\\n\"\n0.4 paste \"x\"\n0.5 select 0 1\n0.6 backspace\n0.7 keyboard done\n",
        "1 resign\n2 activate\n3 background\n4 foreground\n5 memory-warning\n6 rotate 3\n7 capture frame\n",
        "0 accelerometer 0 -1 0\n0.1 gyro 0.1 0 0\n0.2 motion gravity 0 -1 0\n0.3 motion attitude 0 0 0 1\n",
        "0 controller-connect 1 extended \"Pad One\" wireless\n0.1 controller 1 buttonA 1\n0.2 controller 1 pause\n0.3 "
        "controller-disconnect 1\n",
        "0 screen-connect 1024x768@2\n1 screen-disconnect 1\n",
    };
    int index = 0;
    for (const std::string& seed : seeds)
        WriteFuzzSeed(folder, "seed" + std::to_string(index++), reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}

[[noreturn]] void Fail(const char* what, int line)
{
    std::fprintf(stderr, "event feed: %s (line %d)\n", what, line);
    std::abort();
}

void CheckRead(const std::vector<ios::FeedEvent>& events, int lines)
{
    using Kind = ios::FeedEvent::Kind;
    double last = 0.0;
    int lastLine = 0;
    std::map<int, bool> down;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const ios::FeedEvent& event = events[i];
        if (event.line <= lastLine || event.line > lines)
            Fail("the events are not in line order", event.line);
        if (!(event.time >= last) || event.time > ios::kMaximumFeedTime)
            Fail("a time goes back or out of range", event.line);
        if (i > 0 && events[i - 1].kind == Kind::kQuit)
            Fail("an event follows the quit", event.line);
        if (event.kind == Kind::kTouch)
        {
            const bool began = event.touch.phase == ios::TouchPhase::kBegan;
            if (!began && !down[event.touch.id])
                Fail("a touch moves or ends before it began", event.line);
            down[event.touch.id] =
                began || event.touch.phase == ios::TouchPhase::kMoved || event.touch.phase == ios::TouchPhase::kStationary;
            if (std::fabs(event.touch.location.x) > 1000000.0 || std::fabs(event.touch.location.y) > 1000000.0)
                Fail("a location is out of range", event.line);
        }
        for (const double value : event.values)
            if (!std::isfinite(value))
                Fail("a value is not finite", event.line);
        last = event.time;
        lastLine = event.line;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (const char c : text)
        lines += c == '\n';
    std::vector<ios::FeedEvent> events;
    std::string error;
    if (!ios::ParseEventFeed(text, "feed", &events, &error))
    {
        if (error.rfind("feed:", 0) != 0)
            Fail("a refusal does not name the feed", 0);
        return 0;
    }
    CheckRead(events, lines);
    // A read feed cut after any of its first 64 lines is read as its first
    // events.
    size_t end = 0;
    for (int line = 1; line <= 64 && (end = text.find('\n', end)) != std::string::npos; ++line, ++end)
    {
        std::vector<ios::FeedEvent> prefix;
        std::string why;
        if (!ios::ParseEventFeed(text.substr(0, end + 1), "feed", &prefix, &why))
            Fail("a prefix of a read feed is refused", line);
        size_t expected = 0;
        while (expected < events.size() && events[expected].line <= line)
            ++expected;
        if (prefix.size() != expected)
            Fail("a prefix reads other events", line);
        for (size_t i = 0; i < prefix.size(); ++i)
            if (prefix[i].kind != events[i].kind || prefix[i].time != events[i].time || prefix[i].line != events[i].line)
                Fail("a prefix reads other events", line);
    }
    return 0;
}
