#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The small queries through which the engine learns about the device, the
// system and the app bundle (time since boot and start, memory, system name
// and version, processor, language, model, loaded code, bundle versions, the
// install mode, reachability, the idle timer, advertising and backup
// attributes). Most answers are read once and kept for the run; the install
// mode is made once under a guard and may be asked from any thread, the rest
// on the main thread.

// Seconds since the device booted: the wall clock minus the boot time (the
// boot time is read again only when more than 33,000 microseconds passed
// since the previous call). Under the virtual clock: a fixed boot offset
// (3,600 s) plus the virtual time.
double GetUptime();
// Seconds since the first call (which answers 0); a restart of the platform
// clock (a launch, a test) starts the count again.
double GetTimeSinceStartup();

// Physical memory in MB: the system's physical page count times the page
// size, else its total memory count; 0 when neither answers. Kept.
int32_t GetPhysicalMemoryMB();
// A quarter of the physical memory after rounding it up to a power of two.
int32_t GetGraphicsMemoryMBEstimate();
int32_t GraphicsMemoryMBEstimateFor(int32_t physicalMemoryMB);

// "<system name> <system version>".
std::string GetOperatingSystemString();
// major x 10000 + minor x 100 + patch of the system version; kept unless 0.
int32_t GetOperatingSystemVersionNumber();
// The same of any version text ("12.4.1" -> 120401); missing parts count 0,
// and a text that starts with no number gives 0.
int32_t ParseOSVersionValue(const char* versionText);
// The machine name of the processor architecture ("x86_64"), else "UNKNOWN".
const char* GetProcessorArchitectureName();

// The engine's system-language code (0 to 41, 42 unknown) of the first
// preferred language; kept.
int32_t GetSystemLanguage();
int32_t SystemLanguageFromPreferredLanguage(const char* language);
// Whether the hardware model text starts with "iPhone"; kept.
bool IsIPhoneModel();

// The running program's path.
std::string GetExecutablePath();
// The paths of the loaded code images in load order (dl_iterate_phdr's),
// without the unnamed main program and the executable itself.
std::vector<std::string> GetLoadedImagePaths();
bool IsARKitLoaded();

// The main bundle's "CFBundleIdentifier", "CFBundleVersion" and
// "CFBundleShortVersionString" (the bundle version when missing); each kept
// once found.
const std::string& GetBundleIdentifier();
const std::string& GetBundleVersion();
const std::string& GetBundleShortVersion();

// 1 store, 2 development build, 3 ad hoc, 4 enterprise (5 editor, never here).
enum InstallMode : int32_t
{
    kInstallModeStore = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
    kInstallModeEditor = 5,
};
// From the bundle's "embedded.mobileprovision", read once; any thread.
int32_t GetInstallMode();
// The mode of a profile's bytes (read as ISO Latin 1): the property list
// between "<plist" and "</plist>"; a missing or garbled one is the store.
int32_t InstallModeFromProfile(const std::string& profile);
// "Apple Store" for the store mode, else "".
const char* GetInstallStore();
// The bundle's "UILaunchStoryboardName", null when absent; kept.
const char* GetLaunchStoryboardName();

// 0 not reachable, 1 through the carrier's network, 2 through a local area
// network: 2 while a network interface other than loopback is up with an
// address, else 0 (never 1 here). A test may set the answer. The managed
// API's reachability query is installed over it at VeltoStartRuntime.
int32_t GetInternetReachability();
// -1 lifts a test's answer.
void SetInternetReachabilityForTesting(int32_t reachability);

bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// The file system's attribute change (changed-attribute mask, new values):
// bit 0x1 or 0x8 in the mask, and 0x8 in the mask or 0x1 or 0x8 in the values,
// sets the backup-exclusion attribute (values holding 0x1 or 0x8) or removes
// it, answering whether that worked; any other change answers true and leaves
// the file.
bool SetExcludedFromBackup(const char* path, uint32_t changedMask, uint32_t values);

struct AdvertisingIdentifierRecord
{
    std::string identifier;
    bool trackingEnabled = false;
};
// The advertising identifier (empty without the framework) and the tracking
// flag; always true.
bool GetAdvertisingIdentifier(AdvertisingIdentifierRecord& record);

// Installs the analytics object's platform identifiers: the device
// identifier is the vendor identifier, and the advertising-identifier
// provider keeps the listeners that ask, refreshes the identifier and the
// tracking flag (GetAdvertisingIdentifier above) unless it did less than
// 120 s ago on the platform clock, then tells every waiting listener with
// an empty error text and forgets them.
void InstallAnalyticsPlatformIdentifiers();

// Forgets the kept answers (tests), the advertising provider's last refresh
// among them.
void ResetDeviceFactsForTests();
