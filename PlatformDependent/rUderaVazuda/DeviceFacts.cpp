/*
 * Answers questions about the device, system and app bundle by asking the platform and keeping
 * many of the answers in one function-local cache. Each kept field has a value or flag that means
 * "not read yet", which the getters test before asking and ResetDeviceFactsForTests restores. The
 * cache has no lock, and only the reachability override in it is atomic; the install mode is kept
 * apart under a once-guard. The advertising provider has its own mutex and a refresh interval, and
 * reaches the analytics code through InstallAnalyticsPlatformIdentifiers. Pure helpers for version
 * text, language, profile bytes and graphics memory do the conversions without touching the cache.
 */
#include "PlatformDependent/rUderaVazuda/DeviceFacts.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <link.h>
#include <mutex>
#include <net/if.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "Host/iOS/Application.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/PropertyList.h"
#include "Host/iOS/Value.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsPlatformIdentifiers.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "Runtime/Misc/SystemInfo.h"

namespace
{
// Under the virtual clock the device booted this long before the run
// started, so uptimes look like a device's and stay repeatable.
constexpr double kVirtualBootOffsetSeconds = 3600.0;
constexpr int64_t kBootTimeRereadMicroseconds = 33000;

int64_t ClockMicroseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The starting values double as "not read yet" marks: -1 for the language and the iPhone answer,
// because 0 is a real answer for both, 0 for the version number, and empty for the bundle texts.
// Where no value could serve as a mark, a separate flag is kept.
struct DeviceFactsCache
{
    int64_t bootWallMicroseconds = 0;
    int64_t previousCallMicroseconds = 0;
    bool bootTimeRead = false;

    bool startupStored = false;
    double startupUptime = 0.0;
    // The clock's restart count at the time startupUptime was taken; a different count makes that
    // value stale.
    uint64_t startupClockEpoch = 0;

    int32_t osVersionNumber = 0;
    int32_t systemLanguage = -1;
    int iPhoneModel = -1;
    std::string bundleIdentifier, bundleVersion, bundleShortVersion;
    bool launchStoryboardRead = false;
    std::string launchStoryboard;
    std::atomic<int32_t> reachabilityForTesting{-1};
};

// Built on first use, so a getter may be called from other static initialisers without depending
// on their order.
DeviceFactsCache& FactsCache()
{
    static DeviceFactsCache cache;
    return cache;
}

// Fills the given cache string on first use and returns a reference to it. Empty means unread, so
// a key that is missing from the bundle is asked for again on every call.
const std::string& BundleInfoText(std::string& kept, const char* key)
{
    if (kept.empty())
        kept = ios::Bundle::Main()->InfoValue(key).AsString();
    return kept;
}

// Each Latin 1 byte is also its Unicode code point, so bytes from 0x80 up become two UTF-8 bytes:
// 0xE9 turns into 0xC3 0xA9. Any input therefore gives valid UTF-8.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const unsigned char byte : bytes)
    {
        if (byte < 0x80)
            text.push_back(static_cast<char>(byte));
        else
        {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

// A bundle without an embedded profile, or with one that cannot be read, counts as a store
// install.
int32_t ReadInstallMode()
{
    const std::string path = ios::Bundle::Main()->PathForResource("embedded", "mobileprovision");
    std::string profile;
    if (path.empty() || !ios::ReadWholeFile(path, &profile))
        return kInstallModeStore;
    return InstallModeFromProfile(profile);
}

int LoadedImageCallback(dl_phdr_info* info, size_t, void* data)
{
    auto* paths = static_cast<std::vector<std::string>*>(data);
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        paths->push_back(info->dlpi_name);
    // Zero tells dl_iterate_phdr to go on; any other value would end the walk at this image.
    return 0;
}

// Stops at the first interface that qualifies. When the list cannot be fetched, the answer is the
// same as with no interface up.
bool HasNetworkInterfaceUp()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool up = false;
    // The address is tested because getifaddrs may list an interface with a null one.
    for (const ifaddrs* entry = interfaces; entry != nullptr && !up; entry = entry->ifa_next)
        up = entry->ifa_addr != nullptr && (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
    freeifaddrs(interfaces);
    return up;
}
} // namespace

double GetUptime()
{
    const ios::Clock& clock = ios::Clock::Main();
    if (clock.IsVirtual())
        return kVirtualBootOffsetSeconds + clock.Now();
    DeviceFactsCache& cache = FactsCache();
    const int64_t now = ClockMicroseconds(CLOCK_REALTIME);
    // The gap is measured from the previous call, not from the previous reading. Calls 16 ms apart
    // keep using one boot time, while a pause of 50 ms brings a new one.
    if (!cache.bootTimeRead || now - cache.previousCallMicroseconds > kBootTimeRereadMicroseconds)
    {
        // Wall time minus the time since boot gives the wall time of the boot; both clocks are
        // read next to each other so that the difference holds.
        cache.bootWallMicroseconds = now - ClockMicroseconds(CLOCK_BOOTTIME);
        cache.bootTimeRead = true;
    }
    cache.previousCallMicroseconds = now;
    const int64_t uptime = now - cache.bootWallMicroseconds;
    // Whole seconds and the remainder are converted separately: 5,250,000 microseconds become 5.0
    // + 0.25.
    return static_cast<double>(uptime / 1000000) + static_cast<double>(uptime % 1000000) / 1e6;
}

double GetTimeSinceStartup()
{
    DeviceFactsCache& cache = FactsCache();
    const uint64_t epoch = ios::Clock::Main().Restarts();
    // Uptimes from before and after a clock restart are not comparable, so a changed restart count
    // takes a new starting point and answers 0 again.
    if (!cache.startupStored || cache.startupClockEpoch != epoch)
    {
        cache.startupStored = true;
        cache.startupClockEpoch = epoch;
        cache.startupUptime = GetUptime();
        return 0.0;
    }
    return GetUptime() - cache.startupUptime;
}

int32_t GetPhysicalMemoryMB()
{
    // The static initialiser runs once, even with several threads asking, and
    // ResetDeviceFactsForTests does not undo it.
    static const int32_t s_MemoryMB = []() -> int32_t {
        unsigned long long bytes = 0;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
        else
        {
            struct sysinfo info = {};
            if (sysinfo(&info) == 0)
                bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
        }
        // Shifting by 20 divides by 1,048,576, so 8,589,934,592 bytes give 8192. The next line
        // caps the result at the largest int32_t.
        const unsigned long long megabytes = bytes >> 20;
        return megabytes > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(megabytes);
    }();
    return s_MemoryMB;
}

// For example, 6000 MB rounds up to 8192 and gives 2048, while 4096 is already a power of two and
// gives 1024. Zero or negative input leaves power at 1, and the integer division makes that 0.
int32_t GraphicsMemoryMBEstimateFor(int32_t physicalMemoryMB)
{
    // Held in 64 bits because the largest input rounds up to 2^31, which would not fit an int32_t
    // before the division by 4.
    uint64_t power = 1;
    const uint64_t memory = physicalMemoryMB > 0 ? static_cast<uint64_t>(physicalMemoryMB) : 0;
    while (power < memory)
        power <<= 1;
    return static_cast<int32_t>(power / 4);
}

int32_t GetGraphicsMemoryMBEstimate()
{
    return GraphicsMemoryMBEstimateFor(GetPhysicalMemoryMB());
}

// A null name or version becomes empty text, but the space between them stays.
std::string GetOperatingSystemString()
{
    const char* name = SystemName();
    const char* version = SystemVersion();
    return std::string(name != nullptr ? name : "") + " " + (version != nullptr ? version : "");
}

// Reads up to three numbers separated by dots and stops at the first character that fits neither.
// "9.3" gives 90300, and "12.4b1" gives 120400.
int32_t ParseOSVersionValue(const char* versionText)
{
    if (versionText == nullptr)
        return 0;
    long parts[3] = {};
    const char* cursor = versionText;
    for (int i = 0; i < 3; ++i)
    {
        // Checked before strtol, which would itself accept leading blanks and a sign.
        if (*cursor < '0' || *cursor > '9')
            break;
        char* end = nullptr;
        parts[i] = std::strtol(cursor, &end, 10);
        // Two decimal places each for minor and patch; the major is bounded so
        // that the sum stays in 32 bits.
        const long limit = i == 0 ? 200000 : 99;
        // The largest possible result is 200000 x 10000 + 99 x 100 + 99 = 2,000,009,999, which is
        // below the int32_t limit. A minor number of 120 counts as 99, so it cannot spill into the
        // major part.
        if (parts[i] > limit)
            parts[i] = limit;
        cursor = end;
        if (*cursor != '.')
            break;
        ++cursor;
    }
    return static_cast<int32_t>(parts[0] * 10000 + parts[1] * 100 + parts[2]);
}

int32_t GetOperatingSystemVersionNumber()
{
    DeviceFactsCache& cache = FactsCache();
    // Zero is also what unreadable version text gives, so in that case the system is asked again
    // next time.
    if (cache.osVersionNumber == 0)
        cache.osVersionNumber = ParseOSVersionValue(SystemVersion());
    return cache.osVersionNumber;
}

// The pointer stays valid for the rest of the run, since the text sits in a static string that
// nothing changes.
const char* GetProcessorArchitectureName()
{
    static const std::string s_Machine = [] {
        utsname names = {};
        return uname(&names) == 0 && names.machine[0] != '\0' ? std::string(names.machine) : std::string("UNKNOWN");
    }();
    return s_Machine.c_str();
}

// Tries the longer Chinese prefixes first, then the first two letters alone, so region and script
// suffixes do not matter for other languages: "en-GB" gives 10.
int32_t SystemLanguageFromPreferredLanguage(const char* language)
{
    if (language == nullptr)
        return kSystemLanguageUnknown;
    struct Prefix
    {
        const char* text;
        int32_t value;
    };
    // These must come before the two-letter table, whose "zh" entry would otherwise catch them:
    // "zh-Hans-CN" gives 40 here, while "zh-SG" falls through to 6.
    static const Prefix kChinesePrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
    for (const Prefix& prefix : kChinesePrefixes)
        if (std::strncmp(language, prefix.text, std::strlen(prefix.text)) == 0)
            return prefix.value;
    // Some codes share a value: "iw" and "in" are the former codes for "he" and "id", and "nb"
    // counts as "no".
    static const Prefix kTwoLetterCodes[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},  {"da", 8},
        {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17},
        {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26},
        {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
        {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    for (const Prefix& code : kTwoLetterCodes)
        if (std::strncmp(language, code.text, 2) == 0)
            return code.value;
    return kSystemLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    DeviceFactsCache& cache = FactsCache();
    if (cache.systemLanguage < 0)
        cache.systemLanguage = SystemLanguageFromPreferredLanguage(PreferredLanguage());
    return cache.systemLanguage;
}

// Three states in one int: -1 not asked yet, 0 no, 1 yes. A null model name is kept as no.
bool IsIPhoneModel()
{
    DeviceFactsCache& cache = FactsCache();
    if (cache.iPhoneModel < 0)
    {
        const char* model = GetDeviceModelName();
        cache.iPhoneModel = model != nullptr && std::strncmp(model, "iPhone", 6) == 0 ? 1 : 0;
    }
    return cache.iPhoneModel == 1;
}

std::string GetExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    // readlink adds no terminating zero, so the length is passed on. A result that fills the whole
    // buffer may have been cut short and is answered with an empty path, as a failure is.
    return length > 0 && static_cast<size_t>(length) < sizeof(path) ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Walks the images anew on each call, so code loaded later shows up. If the executable's path
// could not be read it is empty, and then nothing is filtered out, because unnamed images were
// already skipped.
std::vector<std::string> GetLoadedImagePaths()
{
    std::vector<std::string> images;
    dl_iterate_phdr(&LoadedImageCallback, &images);
    const std::string executable = GetExecutablePath();
    std::vector<std::string> paths;
    for (std::string& image : images)
        if (image != executable)
            paths.push_back(std::move(image));
    return paths;
}

// Matches the text anywhere in an image's path, directory names included, and repeats the walk on
// every call.
bool IsARKitLoaded()
{
    for (const std::string& path : GetLoadedImagePaths())
        if (path.find("ARKit") != std::string::npos)
            return true;
    return false;
}

const std::string& GetBundleIdentifier()
{
    return BundleInfoText(FactsCache().bundleIdentifier, "CFBundleIdentifier");
}

const std::string& GetBundleVersion()
{
    return BundleInfoText(FactsCache().bundleVersion, "CFBundleVersion");
}

const std::string& GetBundleShortVersion()
{
    std::string& kept = FactsCache().bundleShortVersion;
    if (kept.empty())
    {
        kept = ios::Bundle::Main()->InfoValue("CFBundleShortVersionString").AsString();
        // The fallback is copied into this field, so later calls return it without asking for the
        // short version again.
        if (kept.empty())
            kept = GetBundleVersion();
    }
    return kept;
}

// The tests run from the widest permission to the narrowest: a profile for all devices is
// enterprise, one with a non-empty device list is development or ad hoc depending on
// "get-task-allow", and everything else is the store.
int32_t InstallModeFromProfile(const std::string& profile)
{
    // The property list lies inside a signed binary container, so it is cut out by searching for
    // its tags instead of parsing the whole file.
    const size_t start = profile.find("<plist");
    if (start == std::string::npos)
        return kInstallModeStore;
    const size_t end = profile.find("</plist>", start);
    if (end == std::string::npos)
        return kInstallModeStore;
    // The cut ends before the closing tag, which is therefore added back. The conversion gives the
    // parser valid UTF-8 even if stray high bytes lie between the tags.
    const std::string text = Latin1ToUtf8(profile.substr(start, end - start) + "</plist>");
    ios::Value root;
    std::string error;
    if (!ios::ParsePropertyList(text, &root, &error) || root.AsDictionary() == nullptr)
        return kInstallModeStore;
    const ios::Dictionary& plist = *root.AsDictionary();
    // The kind is checked as well as the value, so only a real boolean counts, not a text or a
    // number.
    if (plist.Get("ProvisionsAllDevices").GetKind() == ios::Value::Kind::kBool && plist.Get("ProvisionsAllDevices").AsBool())
        return kInstallModeEnterprise;
    const ios::Array* devices = plist.Get("ProvisionedDevices").AsArray();
    if (devices != nullptr && devices->Count() > 0)
    {
        const ios::Dictionary* entitlements = plist.Get("Entitlements").AsDictionary();
        const bool debuggable = entitlements != nullptr && entitlements->Get("get-task-allow").GetKind() == ios::Value::Kind::kBool &&
                                entitlements->Get("get-task-allow").AsBool();
        return debuggable ? kInstallModeDevelopment : kInstallModeAdHoc;
    }
    return kInstallModeStore;
}

// Concurrent first callers wait in call_once until the profile has been read. The result lasts for
// the whole process, and ResetDeviceFactsForTests leaves it alone.
int32_t GetInstallMode()
{
    static std::once_flag s_Once;
    static int32_t s_Mode = kInstallModeStore;
    std::call_once(s_Once, [] { s_Mode = ReadInstallMode(); });
    return s_Mode;
}

const char* GetInstallStore()
{
    return GetInstallMode() == kInstallModeStore ? "Apple Store" : "";
}

// Uses a separate flag because a missing name is a valid answer that should not be looked up
// again. The pointer refers to the cached string, so it must not be used after
// ResetDeviceFactsForTests.
const char* GetLaunchStoryboardName()
{
    DeviceFactsCache& cache = FactsCache();
    if (!cache.launchStoryboardRead)
    {
        cache.launchStoryboard = ios::Bundle::Main()->InfoValue("UILaunchStoryboardName").AsString();
        cache.launchStoryboardRead = true;
    }
    return cache.launchStoryboard.empty() ? nullptr : cache.launchStoryboard.c_str();
}

int32_t GetInternetReachability()
{
    // Any value from 0 up is a test's answer and skips the interface check. The atomic lets a test
    // set it from another thread; relaxed order is enough because no other data depends on it.
    const int32_t forced = FactsCache().reachabilityForTesting.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced;
    return HasNetworkInterfaceUp() ? 2 : 0;
}

void SetInternetReachabilityForTesting(int32_t reachability)
{
    FactsCache().reachabilityForTesting.store(reachability, std::memory_order_relaxed);
}

// The platform's flag says "disabled", so this getter and the setter below both invert it.
bool IsIdleTimerEnabled()
{
    return !ios::Application::IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    ios::Application::SetIdleTimerDisabled(!enabled);
}

bool SetExcludedFromBackup(const char* path, uint32_t changedMask, uint32_t values)
{
    // Mask 0x1 with values 0 is not concerned and leaves the file alone, mask 0x8 with values 0
    // removes the attribute, and mask 0x1 with values 0x8 sets it.
    const bool concerned = (changedMask & 0x9u) != 0 && ((changedMask & 0x8u) != 0 || (values & 0x9u) != 0);
    if (!concerned)
        return true;
    // Two arguments select the overload that takes a bool, so this is not a recursion.
    return SetExcludedFromBackup(path, (values & 0x9u) != 0);
}

bool GetAdvertisingIdentifier(AdvertisingIdentifierRecord& record)
{
    const char* identifier = AdvertisingIdentifier();
    record.identifier = identifier != nullptr ? identifier : "";
    record.trackingEnabled = AdvertisingTrackingEnabled();
    return true;
}

namespace
{
constexpr double kAdvertisingRefreshSeconds = 120.0;

// The advertising-identifier provider's waiting listeners and its last
// refresh, under its mutex.
struct AdvertisingProvider
{
    std::mutex lock;
    // Plain pointers that are not owned: a listener must stay alive until it has been told.
    std::vector<IAdsIdListener*> waiting;
    AdvertisingIdentifierRecord record;
    bool refreshed = false;
    uint64_t refreshEpoch = 0;
    double refreshedAt = 0.0;
};

AdvertisingProvider& Provider()
{
    static AdvertisingProvider provider;
    return provider;
}

core::string AnalyticsDeviceIdentifier()
{
    const char* identifier = VendorIdentifier();
    return core::string(identifier != nullptr ? identifier : "");
}

// Queues the listener, refreshes the record if it is stale, then tells everyone queued before
// returning, on the calling thread. A null listener is not queued, but the refresh and the telling
// still happen.
void RequestAdvertisingIdentifier(IAdsIdListener* listener)
{
    AdvertisingProvider& provider = Provider();
    std::vector<IAdsIdListener*> told;
    AdvertisingIdentifierRecord record;
    {
        std::lock_guard<std::mutex> held(provider.lock);
        if (listener != nullptr)
            provider.waiting.push_back(listener);
        const ios::Clock& clock = ios::Clock::Main();
        const double now = clock.Now();
        // Exactly 120 s counts as stale: after a refresh at 10 s, a request at 129 s reuses the
        // record and one at 130 s reads it again. The restart count is compared too, since times
        // taken across a clock restart cannot be subtracted.
        if (!provider.refreshed || provider.refreshEpoch != clock.Restarts() || now - provider.refreshedAt >= kAdvertisingRefreshSeconds)
        {
            GetAdvertisingIdentifier(provider.record);
            provider.refreshed = true;
            provider.refreshEpoch = clock.Restarts();
            provider.refreshedAt = now;
        }
        record = provider.record;
        // Swapping with the empty local list takes all waiting listeners at once, so each queued
        // entry is told once even when several threads ask. The record was copied under the same
        // lock, so a later refresh cannot change it during the calls.
        told.swap(provider.waiting);
    }
    // Told outside the lock: a listener may ask again.
    for (IAdsIdListener* waiting : told)
        waiting->OnAdsIdReceived(core::string(record.identifier.c_str()), record.trackingEnabled, core::string());
}
} // namespace

// The installed functions carry no state of their own; the provider's static object holds the
// queue and the last record.
void InstallAnalyticsPlatformIdentifiers()
{
    AnalyticsPlatformIdentifiers identifiers;
    identifiers.deviceIdentifier = &AnalyticsDeviceIdentifier;
    identifiers.requestAdvertisingIdentifier = &RequestAdvertisingIdentifier;
    Seam<AnalyticsPlatformIdentifiers>::Install(identifiers);
}

// Puts the "not read yet" marks back, so the next getter asks the platform again. Values kept in
// static locals (physical memory, processor name, install mode) survive.
void ResetDeviceFactsForTests()
{
    {
        AdvertisingProvider& provider = Provider();
        std::lock_guard<std::mutex> held(provider.lock);
        // Listeners still waiting are dropped without being told.
        provider.waiting.clear();
        provider.refreshed = false;
    }
    DeviceFactsCache& cache = FactsCache();
    cache.bootTimeRead = false;
    cache.startupStored = false;
    cache.osVersionNumber = 0;
    cache.systemLanguage = -1;
    cache.iPhoneModel = -1;
    // Clearing empties the strings in place, so references handed out by the bundle getters now
    // show empty text until the next read.
    cache.bundleIdentifier.clear();
    cache.bundleVersion.clear();
    cache.bundleShortVersion.clear();
    cache.launchStoryboardRead = false;
    cache.launchStoryboard.clear();
    cache.reachabilityForTesting.store(-1, std::memory_order_relaxed);
}
