// Fuzz target of the persisted-values reader over arbitrary text (the
// preference value or "values" file an earlier run left). Whatever it reads
// must write and read back to the same values.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <string>

#include "Modules/VeltoAnalytics/CoreStats/PersistentValues.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using VeltoEngine::Analytics::PersistentValues;

// The seeds give the fuzzer three starting shapes: default values, all six compared fields filled,
// and hand-written text with a hash given as a string and a flag given as a number.
void WritePersistentValuesSeeds(const char* folder)
{
    PersistentValues values;
    core::string text;
    PersistentValuesToJsonString(values, text);
    WriteFuzzSeed(folder, "empty", reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
    values.configETag = "\"abc\"";
    values.engineVersion = "1.0.0f1";
    values.appVersion = "2.1";
    values.appInfoHash = 123456789u;
    values.appInstalled = true;
    values.registeredEvents.emplace(core::string("custom.one"), 3u);
    // The zero is deliberate: an entry must come back even when its number is 0, or the comparison
    // of the maps below fails.
    values.registeredEvents.emplace(core::string("custom.two"), 0u);
    PersistentValuesToJsonString(values, text);
    WriteFuzzSeed(folder, "full", reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
    const std::string mistyped = "{\"registered_events\":{\"a\":1},\"app_info_hash\":\"5\",\"app_installed\":1}";
    WriteFuzzSeed(folder, "mistyped", reinterpret_cast<const uint8_t*>(mistyped.data()), mistyped.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WritePersistentValuesSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input has no terminating null, so it is copied into a string that adds one. A null byte
    // inside the input ends the text early for the reader.
    const std::string text(reinterpret_cast<const char*>(data), size);
    PersistentValues values;
    // Refusing the input is a valid outcome; only text that was accepted has to survive the round
    // trip.
    if (!PersistentValuesFromJsonString(values, text.c_str()))
        return 0;
    core::string written;
    PersistentValuesToJsonString(values, written);
    PersistentValues again;
    // This text came from the writer itself, so a refusal here is a failure and stops the run.
    if (!PersistentValuesFromJsonString(again, written.c_str()))
        __builtin_trap();
    // The two reads are compared with each other, not with the input, so text the reader ignores
    // or normalises is no failure.
    if (!(again.configETag == values.configETag) || !(again.engineVersion == values.engineVersion) || !(again.appVersion == values.appVersion) ||
        again.appInfoHash != values.appInfoHash || again.appInstalled != values.appInstalled || again.registeredEvents != values.registeredEvents)
        __builtin_trap();
    return 0;
}
