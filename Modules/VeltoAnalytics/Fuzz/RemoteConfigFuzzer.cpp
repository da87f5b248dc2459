// Fuzz target of the remote configuration as it arrives from the server.
//
// Input: arbitrary text. It is read as the analytics configuration records
// (the "connect" section over a ConfigValue and the "analytics" section
// over an AnalyticsSectionConfig, twice each, so that later reads go over
// earlier contents) and applied to a remote-configuration handler with a
// section list and an attached subscription, twice (the second apply finds
// the same hash). Whatever the text, the seconds lists hold no more than 20
// entries, none of them 0, and the resume time-out is never 0.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Modules/VeltoAnalytics/AnalyticsConfig.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteConfigHandler.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettingsSubscription.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using namespace VeltoEngine::Analytics;

const char* const kSeeds[] = {
    R"({"connect":{"enabled":false,"app_running_timeout_in_sec":[0,45,0,90],"session":{"resume_timeout_in_sec":60,)"
    R"("dispatch_retry_in_sec":"5","grouping":{"max_num_in_queue":"250"}},"events":{"limits":{"a":{"max_event_per_hour":5}}}}})",
    R"({"connect":{"events":{"limits":[{"first":"a","second":{"enabled":false}},{"first":"a","second":{}},7]}},"prefs":{"k":1.5}})",
    R"({"analytics":{"enabled":true,"events":{"custom_event":{"continuous_event_config":{"interval":2}},"custom_limits":null,)"
    R"("limits":{"x":{"limits":"9"}}}},"prefs":{"n":18446744073709551615,"m":3000000000,"s":"t","a":[[],{}]}})",
    "[1,2,3]",
};

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (const char* seed : kSeeds)
        WriteFuzzSeed(folder, "config-" + std::to_string(index++), reinterpret_cast<const uint8_t*>(seed), std::strlen(seed));
}

void CheckList(const std::vector<int32_t>& list)
{
    if (list.empty() || list.size() > 20)
        std::abort();
    for (int32_t seconds : list)
        if (seconds == 0)
            std::abort();
}

void CountSection(void* count, const core::string&, JsonTransferReader& reader, bool, bool present)
{
    if (present)
    {
        ConfigValue config;
        ReadConfigValue(config, "connect", reader);
        ++*static_cast<int*>(count);
    }
}

void IgnoreDelivery(RemoteSettingsSubscription&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        JsonTransferReader reader(text.c_str());
        ConfigValue config;
        AnalyticsSectionConfig section;
        for (int pass = 0; pass < 2; ++pass)
        {
            ReadConfigValue(config, "connect", reader);
            ReadAnalyticsSectionConfig(section, "analytics", reader);
        }
        CheckList(config.appRunningTimeoutInSec);
        CheckList(config.session.dispatchRetryInSec);
        if (config.session.resumeTimeoutInSec == 0)
            std::abort();
    }

    RemoteConfigHandler* handler = new RemoteConfigHandler();
    int presentCount = 0;
    handler->GetSectionList("connect").Register(&CountSection, &presentCount);
    {
        RemoteSettingsSubscription subscription("prefs", &IgnoreDelivery, 1);
        subscription.Attach(handler);
        handler->ApplyConfigText(text.c_str(), true, true, 200);
        handler->ApplyConfigText(text.c_str(), true, true, 200);
        if (presentCount > 1)
            std::abort();
        Mutex::AutoUnlock lock(handler->GetMutex());
        if ((subscription.GetCurrentValue() != nullptr) != (handler->GetSections().count(core::string("prefs")) != 0))
            std::abort();
    }
    handler->Release();
    return 0;
}
