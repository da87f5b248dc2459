/*
 * Lists the types that make up the audio assembly and exports that list as one registration
 * record. Nothing is registered until the record is handed to managed::LoadAssembly; the function
 * here then fills the image, with one Register call per type.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Audio/AudioExtensions.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Audio/AudioPlayables.h"
#include "ScriptingApi/Audio/AudioSampleProvider.h"
#include "ScriptingApi/Audio/WebCamClasses.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterAudioModuleClasses(managed::Image& image)
{
    image.Register<AudioClip>();
    // A delegate type nested in a class is a type of its own to the runtime, so it needs its own
    // entry besides its owner's.
    image.Register<AudioClip::SampleReadCallback>();
    image.Register<AudioClip::SamplePositionCallback>();
    image.Register<AudioBehaviour>();
    image.Register<AudioSource>();
    image.Register<AudioListener>();
    image.Register<AudioSettings>();
    image.Register<AudioSettings::ConfigurationChangedHandler>();
    image.Register<AudioSourcePlugin>();
    image.Register<AudioListenerPlugin>();
    image.Register<AudioPluginDefinition>();
    image.Register<AudioSpatializerDefinition>();
    image.Register<AudioAmbisonicDecoderDefinition>();
    image.Register<AudioExtensionManager>();
    image.Register<Experimental::Audio::AudioSampleProvider>();
    image.Register<Experimental::Audio::AudioSampleProvider::FramesHandler>();
    image.Register<Experimental::Audio::AudioSampleProvider::ConsumeFramesFunction>();
    image.Register<Microphone>();
    image.Register<WebCamKind>();
    image.Register<WebCamDevice>();
    image.Register<WebCamTexture>();
    image.Register<Audio::AudioClipPlayable>();
    image.Register<Audio::AudioMixerPlayable>();
    image.Register<Audio::AudioPlayableOutput>();
}
} // namespace

// A const at namespace level is private to its source file by default. The extern declaration in
// AudioModule.h, included above, is what lets other files link to this one.
const managed::AssemblyRegistration kAudioModuleRegistration = {kAudioModuleAssembly, &RegisterAudioModuleClasses};
} // namespace VeltoEngine
