#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/Tests/AnalyticsTestServer.h"

using analytics_tests::SplitEventsBody;

// The pipeline tests count events by what the server received: the split of
// the three body forms must give back every event text whole (braces inside
// quoted text included) and the header apart.
TEST(AnalyticsTestServerTest, EventsBodiesOfTheThreeFormsSplitIntoTheirHeaderAndEvents)
{
    struct Case
    {
        const char* body;
        const char* header;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {R"({"header":{"appid":"a"},"events":{"n":1},{"n":"}{"},{"m":{"k":2}}})", R"({"appid":"a"})",
         {R"({"n":1})", R"({"n":"}{"})", R"({"m":{"k":2}})"}},
        {R"({"events":{"n":1}})", "", {R"({"n":1})"}},
        {R"({"header":{"appid":"a"}})", R"({"appid":"a"})", {}},
        {"{\"common\":{\"appid\":\"a\"}}\n{\"n\":1}\n{\"n\":2}\n", R"({"appid":"a"})", {R"({"n":1})", R"({"n":2})"}},
        {"{\"n\":1}\n", "", {R"({"n":1})"}},
        {R"({"type":"raw","msg":{}})", "", {R"({"type":"raw","msg":{}})"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        const analytics_tests::PostedBatch batch = SplitEventsBody(c.body);
        EXPECT_EQ(batch.header, c.header);
        EXPECT_EQ(batch.events, c.events);
    }
}
