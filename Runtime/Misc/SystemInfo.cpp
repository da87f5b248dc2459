/*
 * Answers platform queries with fixed values and maps a system language index to its code through
 * a bounds-checked table.
 */
#include "Runtime/Misc/SystemInfo.h"

namespace
{
// Position is the index: 0 gives "af", 41 gives "zh-hant". Inserting an entry shifts every later
// code.
const char* const kSystemLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant",
};
static_assert(sizeof(kSystemLanguageCodes) / sizeof(kSystemLanguageCodes[0]) == kSystemLanguageUnknown);
} // namespace

core::string GetPlatformName()
{
    return core::string("rUderaVazuda");
}

int32_t GetOperatingSystemFamily()
{
    return 0;
}

core::string SystemLanguageToCode(int32_t language)
{
    // A negative index wraps to a huge unsigned value, so one comparison refuses both ends.
    const uint32_t index = static_cast<uint32_t>(language);
    if (index >= static_cast<uint32_t>(kSystemLanguageUnknown))
        return core::string();
    return core::string(kSystemLanguageCodes[index]);
}
