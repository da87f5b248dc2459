#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

struct CrashReport;

// "CrashReports" in the caches folder: where the crash capture keeps the
// pending report of a crashed run.
core::string GetCrashReportsFolder();

// The low bits of an instruction pointer that address code; the bits above
// carry no address (pointer authentication) and are cleared before a frame
// is matched with an image. 47 bits: the user half of the host's address
// space (the device's 36 bits would clear part of every shared library's
// address here).
constexpr uint64_t kCrashFrameAddressMask = (uint64_t(1) << 47) - 1;

// Turns the pending report the previous run left into a new report (the
// caller owns it), or null when there is none or it cannot be read; the
// file is deleted once read. Prints what happened to the console.
CrashReport* LoadPendingCrashReport();
// The same for the pending report of the folder given.
CrashReport* LoadPendingCrashReport(const core::string& reportsFolder);
