// Fuzz target of the checks on headers set by script: the first byte holds
// the replace flag, the rest is the name, a NUL, then the value. The header
// is set twice (to reach the joining of values) and whatever is stored must
// be free of line breaks other than folded ones, so that no accepted value
// can start a header line of its own.
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteRequestHeaderSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        const char* value;
    };
    const Seed seeds[] = {
        {"User-Agent", "Tool/1.0 (Linux)"},     {"X-Test", "\"quoted \\\" pair\""},
        {"X-Test", "folded\r\n line"},        {"Accept-Language", "en, de"},
        {"content-length", "12"},
    };
    int index = 0;
    for (const Seed& seed : seeds)
    {
        std::string text = std::string(seed.name) + '\0' + seed.value;
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        WriteFuzzSeed(folder, "header" + std::to_string(index), FuzzSeedWithLeadingByte(static_cast<uint8_t>(index % 2), bytes));
        ++index;
    }
}

bool HoldsOnlyFoldedLineBreaks(std::string_view value)
{
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))
            return false;
        if (value[i] == '\r' && (i + 2 >= value.size() || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t')))
            return false;
        if (value[i] == '\0')
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteRequestHeaderSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool replace = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string_view name = rest.substr(0, split);
    const std::string_view value = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    HeaderHelper headers;
    const int64_t first = SetRequestHeader(headers, name, value, replace);
    const int64_t second = SetRequestHeader(headers, name, value, replace);
    if (first != second)
        __builtin_trap();
    if (headers.GetCount() != (first == 0 ? 1u : 0u))
        __builtin_trap();
    for (size_t i = 0; i < headers.GetCount(); ++i)
        if (!HoldsOnlyFoldedLineBreaks(headers.GetEntry(i).value) || !IsValidHeaderName(headers.GetEntry(i).name))
            __builtin_trap();
    ApplyDefaultHeaders(headers, replace ? "" : nullptr);
    return 0;
}
