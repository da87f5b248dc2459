#pragma once

#include "Host/ManagedRuntime/Runtime.h"

namespace managed
{
class Image;
}

// The recorder and the main-thread work queue: managed classes in C++
// (namespace Recording, managed namespace "Recording") in the app's assembly.
namespace Recording
{
// The classes, in the app assembly's fixed order.
void RegisterRecordingClasses(managed::Image& image);
// Registered as the app's assembly (for tests that load the recorder alone).
extern const managed::AssemblyRegistration kRecordingAssembly;
} // namespace Recording
