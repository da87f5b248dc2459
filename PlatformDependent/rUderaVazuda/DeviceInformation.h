#pragma once

#include "Runtime/Utilities/Seam.h"

#include <string>

// What the shell answers about the device and the app's folders. Text
// results are kept for the life of the process (callers never free them); a
// function that finds nothing answers null and asks again next time. The
// engine and the shell both read these (main thread; the capture completion
// may come from any thread).

const char* ShellBundlePath();
const char* ShellDocumentsPath();
const char* ShellLibraryPath();
const char* ShellCachesPath();
// Sets (one byte of value 1) or removes the backup-exclusion attribute; true
// when the file system did it. A null path answers false.
bool SetExcludedFromBackup(const char* path, bool exclude);
// Installs the answers above as the engine's platform folders (the file
// layer's bundle, library, caches and documents folders and its backup mark).
void InstallShellPlatformFolders();

// The first entry of the user's "AppleLanguages" (null when empty).
const char* PreferredLanguage();
// The eighteen fallback family names, the first four in the order the
// language prefers, null-terminated (pure), and the list for
// PreferredLanguage.
const char* const* FallbackFontNamesForLanguage(const char* language);
const char* const* FallbackFontNames();

const char* AdvertisingIdentifier();
bool AdvertisingTrackingEnabled();
const char* VendorIdentifier();
const char* DeviceName();
const char* SystemName();
const char* SystemVersion();

const char* GetDeviceModelName();
// Above 0 once known; -1 when the query failed (asked again next call).
int GetProcessorCount();
// The orientations the shell allows: 30, or 26 on device generation 39.
int SupportedOrientationMask();
bool IsSelectedTabletGeneration();
bool MainScreenHasP3Gamut();
// The screen density of a device generation (pure), and of this device.
float ScreenDpiForGeneration(int generation);
float GetScreenDpi();

// Kind 1 camera, 2 microphone: 0 not determined, 1 authorised, 2 denied,
// restricted or unknown kind.
int CaptureAuthorizationStatus(int kind);
// Asks for access; when the answer comes CaptureAuthorizationFinished runs
// (from any thread). Other kinds do nothing.
void RequestCaptureAuthorization(int kind);
// The engine's count-down of pending authorisation requests; null until the
// platform's screen and input services install it.
using CaptureAuthorizationFinishedFunction = void (*)();

bool AbortOnScriptException();

// Where the advertising identifier comes from: answers false when there is
// no advertising manager (the default: the framework is absent here).
struct AdvertisingManagerServices
{
    bool (*query)(std::string* identifier, bool* trackingEnabled) = nullptr;
};
VELTO_SEAM(AdvertisingManagerServices, GetAdvertisingManagerServices, "VeltoAdvertising")
// The processor-count query (sysconf by default); a negative answer is a
// failure.
using ProcessorCountQuery = int (*)();

// The two above: the authorisation count-down (filled by the platform's
// screen and input services) and the processor count (null: sysconf).
struct DeviceInformationServices
{
    CaptureAuthorizationFinishedFunction captureAuthorizationFinished = nullptr;
    ProcessorCountQuery processorCount = nullptr;
};
VELTO_SEAM(DeviceInformationServices, GetDeviceInformationServices, "")

// Forgets every cached answer (tests).
void ResetDeviceInformationForTests();
