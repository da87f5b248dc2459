#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"

namespace Screens
{
// The shell's open-URL function: NUL-terminated UTF-8 text, never null. It
// opens the address later on the main queue when the system can open it and
// drops it otherwise, reporting nothing either way.
using OpenUrlNativeFunction = void (*)(const char* url);

// Hands web addresses to the operating system through the shell's own
// open-URL function, beside the engine's Application.OpenURL. No instances.
class OpenUrlBridge final : public managed::Object
{
    MANAGED_CLASS(OpenUrlBridge, managed::Object)

public:
    // The address as a fresh UTF-8 copy to the shell's function, freed after
    // the call. Nothing comes back: the caller cannot tell whether anything
    // opened. A null address raises System.NullReferenceException.
    static void OpenUrl(managed::String* url);
};

// The program that links the shell installs its function here; until then
// (tools and tests without the shell) every address is dropped. Null puts
// that back.

// The seam the sources above are installed through (null: the default stated
// there).
struct OpenUrlServices
{
    OpenUrlNativeFunction openUrl = nullptr;
};
VELTO_SEAM_SHARED(OpenUrlServices, GetOpenUrlServices, "")

} // namespace Screens
