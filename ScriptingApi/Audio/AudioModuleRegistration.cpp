#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Audio/AudioModule.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterAudioModuleClasses(managed::Image& image)
{
    image.Register<AudioClip>();
    image.Register<AudioClip::SampleReadCallback>();
    image.Register<AudioClip::SamplePositionCallback>();
    image.Register<AudioBehaviour>();
    image.Register<AudioSource>();
    image.Register<AudioListener>();
    image.Register<AudioSettings>();
    image.Register<AudioSettings::ConfigurationChangedHandler>();
}
} // namespace

const managed::AssemblyRegistration kAudioModuleRegistration = {kAudioModuleAssembly, &RegisterAudioModuleClasses};
} // namespace VeltoEngine
