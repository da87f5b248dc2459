#pragma once

#include <span>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Scene scripts made only for the player tests' Data folders: the test build
// of the player ("velto-probe-player") and the tests that make its data both
// register them.
namespace PlayerProbes
{
inline constexpr const char* kProbeAssembly = "VeltoPlayerProbes.dll";
inline constexpr const char* kProbeNamespace = "PlayerProbes";
inline constexpr const char* kExportFileName = "probe-export.txt";
inline constexpr const char* kExportText = "exported by the probe\n";
// The export handler's log line; the answer and the thread follow it.
inline constexpr const char* kExportedLine = "ExportProbe: exported ";

// On "Start": writes a file into the temporary cache folder and hands it to
// `FilePicker::ExportFile`; the handler logs its answer and whether it ran on
// the main thread.
class ExportProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ExportProbe, VeltoEngine::MonoBehaviour)

public:
    ExportProbe() = default;
    void Start();
};

// The engine's and the app's assemblies followed by the probes'.
std::span<const managed::AssemblyRegistration> GetProbePlayerAssemblies();
} // namespace PlayerProbes
