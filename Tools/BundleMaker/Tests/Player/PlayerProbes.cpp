#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

#include <fstream>
#include <string>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Media/Sharing/FilePicker.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/Logging/MainThread.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "Shell/Player/PlayerAssemblies.h"

namespace PlayerProbes
{
namespace
{
void Log(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

void RegisterProbeClasses(managed::Image& image)
{
    image.Register<ExportProbe>();
}

const managed::AssemblyRegistration kProbeAssemblies[] = {{kProbeAssembly, &RegisterProbeClasses}};
} // namespace

MANAGED_CLASS_DEFINE(ExportProbe)

void ExportProbe::Describe(managed::ClassBuilder<ExportProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "ExportProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&ExportProbe::Start>("Start", kMethodPrivate);
}

void ExportProbe::Start()
{
    const std::string folder = managed::String::ToUTF8(VeltoEngine::Application::get_temporaryCachePath().Get()).c_str();
    const std::string path = folder + "/" + kExportFileName;
    std::ofstream(path, std::ios::binary) << kExportText;
    Sharing::FilePicker::ExportFile(managed::String::Create(path.c_str()).Get(),
                                    Sharing::FilesExportedHandler::Create(
                                        [](bool exported)
                                        {
                                            Log(std::string(kExportedLine) + (exported ? "true" : "false") + " on " +
                                                (CurrentThreadIsMainThread() ? "the main thread" : "another thread"));
                                        })
                                        .Get());
}

std::span<const managed::AssemblyRegistration> GetProbePlayerAssemblies()
{
    static const std::vector<managed::AssemblyRegistration> assemblies = []
    {
        std::vector<managed::AssemblyRegistration> list(VeltoApp::GetPlayerAssemblies().begin(), VeltoApp::GetPlayerAssemblies().end());
        list.insert(list.end(), std::begin(kProbeAssemblies), std::end(kProbeAssemblies));
        return list;
    }();
    return assemblies;
}
} // namespace PlayerProbes

// The probe player's assemblies.
std::span<const managed::AssemblyRegistration> GetPlayerProgramAssemblies()
{
    return PlayerProbes::GetProbePlayerAssemblies();
}
