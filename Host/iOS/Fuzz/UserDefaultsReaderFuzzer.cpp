// Fuzz target of the user defaults' file reader.
//
// Input: arbitrary bytes read as a preferences file. What reads must write
// and read back to the same text. Setting VELTO_FUZZ_WRITE_SEEDS=<folder>
// writes files as the writer gives them there, as seeds, and exits.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host/iOS/UserDefaultsFile.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteUserDefaultsSeed(const char* folder, const char* name, const ios::Dictionary& entries)
{
    const std::string text = ios::WriteUserDefaultsText(entries);
    WriteFuzzSeed(folder, name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void WriteUserDefaultsSeeds(const char* folder)
{
    ios::Ref<ios::Dictionary> empty = ios::MakeRef<ios::Dictionary>();
    WriteUserDefaultsSeed(folder, "empty", *empty);

    ios::Ref<ios::Dictionary> inner = ios::MakeRef<ios::Dictionary>();
    inner->Set("x", ios::Value(-0.0));
    inner->Set("flag", ios::Value(true));
    ios::Ref<ios::Dictionary> entries = ios::MakeRef<ios::Dictionary>();
    entries->Set("VeltoGraphicsQuality", ios::Value(int64_t(3)));
    entries->Set("pose@frame_1", ios::Value("QUJDRA=="));
    entries->Set("quote\"\\\n\xC3\xA9", ios::Value(std::nan("")));
    entries->Set("extremes", ios::Value(ios::MakeRef<ios::Array>(std::vector<ios::Value>{
                                 ios::Value(INT64_MIN), ios::Value(INT64_MAX), ios::Value(1e-300), ios::Value(-HUGE_VAL)})));
    entries->Set("nested", ios::Value(inner));
    WriteUserDefaultsSeed(folder, "kinds", *entries);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteUserDefaultsSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ios::Ref<ios::Dictionary> entries = ios::ReadUserDefaultsText(reinterpret_cast<const char*>(data), size);
    if (!entries)
        return 0;
    const std::string written = ios::WriteUserDefaultsText(*entries);
    ios::Ref<ios::Dictionary> again = ios::ReadUserDefaultsText(written.data(), written.size());
    if (!again || ios::WriteUserDefaultsText(*again) != written)
        std::abort();
    return 0;
}
