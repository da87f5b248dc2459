/*
 * Answers the engine's and the shell's questions about the app's folders, the device, its fonts,
 * its screen and capture permission. Text answers go through one process-wide cache: an entry runs
 * its reader until that yields a non-empty string, then hands out the same pointer from then on.
 * The processor count and screen density sit in the same cache, with negative numbers meaning not
 * known yet. The cache takes no lock, so its readers belong on one thread. The folder answers also
 * reach the engine's file layer through an adapter that turns null into an empty string.
 */
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"

#include <cerrno>
#include <cstring>
#include <list>
#include <sys/xattr.h>
#include <unistd.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/CaptureDevice.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/UserDefaults.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/File/PlatformFolders.h"

namespace
{
// One text fact: empty until found.
struct CachedDeviceText
{
    std::string text;
    bool found = false;

    // An empty read leaves found false, so the next call runs read again. After the first success
    // text is not assigned again, which keeps the c_str pointer given to earlier callers valid.
    template <class Read> const char* Get(Read read)
    {
        if (!found)
        {
            text = read();
            found = !text.empty();
        }
        return found ? text.c_str() : nullptr;
    }
};

// The identifiers are in a list because push_back leaves existing nodes where they are. A vector
// could move its strings when it grows and break pointers already handed out.
struct DeviceInformationCache
{
    CachedDeviceText bundle, documents, library, caches, language, vendor, name, systemName, systemVersion, model;
    // Every advertising identifier ever answered stays readable: callers keep
    // the pointer.
    std::list<std::string> advertisingIdentifiers;
    int processorCount = -1;
    // The mark for "not computed" has to be negative, because 0 is a real answer here: the density
    // of a generation the table does not know.
    float dpi = -1.0f;
};

DeviceInformationCache& DeviceCache()
{
    // Built on the first call, so code that runs during static initialisation can already use it.
    static DeviceInformationCache cache;
    return cache;
}

int QueryProcessorsWithSysconf()
{
    // sysconf answers -1 on failure; a count of 0 is turned into the same failure value.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : -1;
}

const char* CaptureMediaType(int kind)
{
    // Null marks an unknown kind, and both capture functions test for it before they touch the
    // capture device.
    return kind == 1 ? ios::kMediaTypeVideo : kind == 2 ? ios::kMediaTypeAudio : nullptr;
}

// The eighteen fallback families: the first four in the language's order,
// then the same fourteen; null-terminated for the font code.
#define VELTO_COMMON_FALLBACK_FONTS                                                                                                        \
    ".Sukhumvit Set UI", "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari",              \
        "Kohinoor Bangla", "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort", nullptr
const char* const kKoreanFontOrder[] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", VELTO_COMMON_FALLBACK_FONTS};
const char* const kChineseFontOrder[] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo", VELTO_COMMON_FALLBACK_FONTS};
const char* const kDefaultFontOrder[] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", VELTO_COMMON_FALLBACK_FONTS};
#undef VELTO_COMMON_FALLBACK_FONTS
} // namespace

const char* ShellBundlePath()
{
    return DeviceCache().bundle.Get([] { return ios::Bundle::Main()->Path(); });
}

const char* ShellDocumentsPath()
{
    return DeviceCache().documents.Get([] { return ios::DocumentsFolder(); });
}

const char* ShellLibraryPath()
{
    return DeviceCache().library.Get([] { return ios::LibraryFolder(); });
}

const char* ShellCachesPath()
{
    return DeviceCache().caches.Get([] { return ios::CachesFolder(); });
}

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const unsigned char one = 1;
        // With flags 0 the attribute is created or replaced, so marking a path twice succeeds both
        // times.
        return setxattr(path, ios::kExcludedFromBackupAttribute, &one, 1, 0) == 0;
    }
    // Fails with ENODATA when the attribute was never set. This function reports that as false;
    // the folder adapter below treats it as success.
    return removexattr(path, ios::kExcludedFromBackupAttribute) == 0;
}

namespace
{
core::string ShellText(const char* text)
{
    // A string must not be built from a null pointer, so a folder that was not found becomes an
    // empty string.
    return core::string(text != nullptr ? text : "");
}

class ShellPlatformFolders final : public PlatformFolders
{
public:
    core::string GetBundlePath() override { return ShellText(ShellBundlePath()); }
    core::string GetLibraryDirectoryPath() override { return ShellText(ShellLibraryPath()); }
    core::string GetCachesDirectoryPath() override { return ShellText(ShellCachesPath()); }
    core::string GetDocumentsDirectoryPath() override { return ShellText(ShellDocumentsPath()); }
    // Removing a mark that is not there succeeds, as the file layer asks.
    bool SetExcludeFromBackup(const char* path, bool exclude) override
    {
        if (SetExcludedFromBackup(path, exclude))
            return true;
        // errno only means something after a file system call has failed. A null path returns
        // before any such call, so it is ruled out first, and nothing may be put between the call
        // above and this test.
        return path != nullptr && !exclude && errno == ENODATA;
    }
};
} // namespace

void InstallShellPlatformFolders()
{
    // The seam is given this object's address, so it has to live as long as the process.
    static ShellPlatformFolders s_Folders;
    Seam<PlatformFolders>::Install(&s_Folders);
}

const char* PreferredLanguage()
{
    return DeviceCache().language.Get(
        []
        {
            const ios::Value languages = ios::UserDefaults::Standard().ObjectForKey("AppleLanguages");
            const ios::Array* list = languages.AsArray();
            // A missing setting, one that is not a list and an empty list all end as an empty
            // string, which the cache takes as not found and asks for again.
            return list != nullptr && !list->Values().empty() ? list->Values().front().AsString() : std::string();
        });
}

const char* const* FallbackFontNamesForLanguage(const char* language)
{
    // Only the first two letters count, so "ko" and "ko-KR" get the same list, as do "zh-Hans" and
    // "zh-Hant". A null language falls through to the default order.
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        return kKoreanFontOrder;
    if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        return kChineseFontOrder;
    return kDefaultFontOrder;
}

const char* const* FallbackFontNames()
{
    // The choice is made at the first call and holds afterwards, even if the preferred language
    // would be answered differently later.
    static const char* const* names = FallbackFontNamesForLanguage(PreferredLanguage());
    return names;
}

const char* AdvertisingIdentifier()
{
    DeviceInformationCache& cache = DeviceCache();
    std::string identifier;
    bool tracking = false;
    const AdvertisingManagerServices& seam = GetAdvertisingManagerServices();
    // Unlike the other texts this one is queried on every call, since the identifier can change
    // while the app runs. Only a value that differs from the newest entry is added: answers A, A,
    // B leave two entries. When the query fails, the last known identifier is returned.
    if (seam.query != nullptr && seam.query(&identifier, &tracking))
        if (cache.advertisingIdentifiers.empty() || cache.advertisingIdentifiers.back() != identifier)
            cache.advertisingIdentifiers.push_back(identifier);
    return cache.advertisingIdentifiers.empty() ? nullptr : cache.advertisingIdentifiers.back().c_str();
}

bool AdvertisingTrackingEnabled()
{
    std::string identifier;
    bool tracking = false;
    const AdvertisingManagerServices& seam = GetAdvertisingManagerServices();
    // The flag counts only when the query itself succeeded, so a failed query reads as tracking
    // off.
    return seam.query != nullptr && seam.query(&identifier, &tracking) && tracking;
}

const char* VendorIdentifier()
{
    return DeviceCache().vendor.Get([] { return ios::Device::Current().IdentifierForVendor(); });
}

const char* DeviceName()
{
    return DeviceCache().name.Get([] { return ios::Device::Current().Name(); });
}

const char* SystemName()
{
    return DeviceCache().systemName.Get([] { return ios::Device::Current().SystemName(); });
}

const char* SystemVersion()
{
    return DeviceCache().systemVersion.Get([] { return ios::Device::Current().SystemVersion(); });
}

const char* GetDeviceModelName()
{
    return DeviceCache().model.Get([] { return ios::Device::Current().MachineModel(); });
}

int GetProcessorCount()
{
    DeviceInformationCache& cache = DeviceCache();
    // A failed count is stored as -1 and therefore asked for again here, while a positive one is
    // final.
    if (cache.processorCount <= 0)
    {
        const ProcessorCountQuery query = GetDeviceInformationServices().processorCount;
        // An installed query takes precedence over sysconf.
        const int count = (query != nullptr ? query : &QueryProcessorsWithSysconf)();
        cache.processorCount = count > 0 ? count : -1;
    }
    return cache.processorCount;
}

int SupportedOrientationMask()
{
    // As bits, 30 is 2 + 4 + 8 + 16 and 26 is 2 + 8 + 16, so generation 39 loses just the bit of
    // value 4.
    return GetDeviceGeneration() == 39 ? 26 : 30;
}

bool IsSelectedTabletGeneration()
{
    const int generation = GetDeviceGeneration();
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

bool MainScreenHasP3Gamut()
{
    return ios::Screen::Main()->DisplayGamut() == 1;
}

float ScreenDpiForGeneration(int generation)
{
    switch (generation)
    {
    case 3:
    case 15:
        return 163.0f;
    case 10:
        return 132.0f;
    case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: case 43: case 44: case 45:
    case 10002:
        return 264.0f;
    case 22: case 26: case 32: case 38:
        return 401.0f;
    case 39: case 40: case 41: case 49: case 50:
        return 458.0f;
    // These two lie outside the range tested below and would get 0 without their own cases.
    case 10001:
    case 10003:
        return 326.0f;
    default:
        break;
    }
    // Generations without a case get 326 if they lie in 3 to 50, leaving out 4 to 7, 46 and 47. So
    // 8 gives 326, while 5, 46 and 51 give 0 for unknown.
    const bool known = generation >= 3 && generation <= 50 && !(generation >= 4 && generation <= 7) && generation != 46 && generation != 47;
    return known ? 326.0f : 0.0f;
}

float GetScreenDpi()
{
    DeviceInformationCache& cache = DeviceCache();
    // A density of 0 counts as computed, so an unknown generation is not looked up again.
    if (cache.dpi < 0.0f)
        cache.dpi = ScreenDpiForGeneration(GetDeviceGeneration());
    return cache.dpi;
}

int CaptureAuthorizationStatus(int kind)
{
    const char* mediaType = CaptureMediaType(kind);
    if (mediaType == nullptr)
        return 2;
    switch (ios::CaptureDevice::AuthorizationStatusForMediaType(mediaType))
    {
    case ios::kAuthorizationNotDetermined:
        return 0;
    case ios::kAuthorizationAuthorized:
        return 1;
    // Denied, restricted and any status added later share this answer.
    default:
        return 2;
    }
}

void RequestCaptureAuthorization(int kind)
{
    const char* mediaType = CaptureMediaType(kind);
    if (mediaType == nullptr)
        return;
    // Read now and copied into the callback, which may run on another thread and so does not touch
    // the services there. A function installed after this point does not hear of this request.
    const CaptureAuthorizationFinishedFunction finished = GetDeviceInformationServices().captureAuthorizationFinished;
    ios::CaptureDevice::RequestAccessForMediaType(mediaType,
                                                  [finished](bool)
                                                  {
                                                      // The granted flag is ignored because the count-down
                                                      // needs to know only that an answer came;
                                                      // CaptureAuthorizationStatus tells which one.
                                                      if (finished != nullptr)
                                                          finished();
                                                  });
}

bool AbortOnScriptException()
{
    return false;
}

void ResetDeviceInformationForTests()
{
    // Replacing the cache destroys its strings, so text pointers obtained before this call must
    // not be used after it.
    DeviceCache() = DeviceInformationCache();
    // Puts back the default advertising query as well. An installed processor-count query stays in
    // place.
    GetAdvertisingManagerServices() = AdvertisingManagerServices();
    ResetDeviceGenerationForTests();
}
