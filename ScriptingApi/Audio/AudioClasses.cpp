/*
 * Binds the managed audio classes (clips, sources, listeners and settings) to the engine. The
 * Describe functions register fields, properties and methods with the managed type system, and
 * most method bodies pass straight through to an internal call slot keyed by a managed signature.
 * Little state is kept on this side: a clip's two delegates, the extension fields of sources and
 * listeners, and one static event for configuration changes. Control also runs the other way,
 * through Invoke functions that raise those delegates or hand over to AudioExtensionManager. A
 * user clip is built in a fixed order: check the arguments, construct, attach the delegates,
 * initialise.
 */
#include "ScriptingApi/Audio/AudioClasses.h"

#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Audio/AudioExtensions.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/Generics.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// A slot pairs a C++ function type with the text of a managed signature. The text is only a string
// to the compiler, so nothing at build time proves that the two agree: change one and the other
// must follow. An instance method takes its object as an extra first argument that the plain texts
// leave out. So set_volume(System.Single) is called with (ShellPtr, float), while the static
// GetSpatializerPluginName() is called with nothing.
InternalCallSlot<float(ShellPtr)> s_ClipGetLength("VeltoEngine.AudioClip::get_length()");
InternalCallSlot<bool(ShellPtr)> s_ClipGetIsReadyToPlay("VeltoEngine.AudioClip::get_isReadyToPlay()");
InternalCallSlot<bool(ShellPtr)> s_ClipGetAmbisonic("VeltoEngine.AudioClip::get_ambisonic()");
InternalCallSlot<Ref<managed::Object>()> s_ClipConstruct("VeltoEngine.AudioClip::Construct_Internal()");
// The three int32_t arguments stand side by side, so swapping two of them would still compile. The
// order is length in sample frames, channels, frequency.
InternalCallSlot<void(ShellPtr, managed::String*, int32_t, int32_t, int32_t, bool)>
    s_ClipInit("VeltoEngine.AudioClip::Init_Internal(System.String,System.Int32,System.Int32,System.Int32,System.Boolean)");
InternalCallSlot<void(ShellPtr, float)> s_SourceSetVolume("VeltoEngine.AudioSource::set_volume(System.Single)");
InternalCallSlot<float(ShellPtr)> s_SourceGetTime("VeltoEngine.AudioSource::get_time()");
InternalCallSlot<void(ShellPtr, float)> s_SourceSetTime("VeltoEngine.AudioSource::set_time(System.Single)");
InternalCallSlot<void(ShellPtr, int32_t)> s_SourceSetTimeSamples("VeltoEngine.AudioSource::set_timeSamples(System.Int32)");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_SourceGetClip("VeltoEngine.AudioSource::get_clip()");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_SourceSetClip("VeltoEngine.AudioSource::set_clip(VeltoEngine.AudioClip)");
InternalCallSlot<void(ShellPtr, uint64_t)> s_SourcePlay("VeltoEngine.AudioSource::Play(System.UInt64)");
InternalCallSlot<void(ShellPtr)> s_SourceStop("VeltoEngine.AudioSource::Stop()");
InternalCallSlot<bool(ShellPtr)> s_SourceGetIsPlaying("VeltoEngine.AudioSource::get_isPlaying()");
InternalCallSlot<void(ShellPtr, bool)> s_SourceSetLoop("VeltoEngine.AudioSource::set_loop(System.Boolean)");
InternalCallSlot<void(ShellPtr, bool)> s_SourceSetPlayOnAwake("VeltoEngine.AudioSource::set_playOnAwake(System.Boolean)");
InternalCallSlot<bool(ShellPtr)> s_SourceGetSpatializeInternal("VeltoEngine.AudioSource::get_spatializeInternal()");
InternalCallSlot<bool(ShellPtr)> s_SourceGetMute("VeltoEngine.AudioSource::get_mute()");
InternalCallSlot<void(ShellPtr, bool)> s_SourceSetMute("VeltoEngine.AudioSource::set_mute(System.Boolean)");
InternalCallSlot<int32_t(ShellPtr)> s_SourceGetNumExtensionProperties("VeltoEngine.AudioSource::GetNumExtensionProperties()");
InternalCallSlot<float(ShellPtr, int32_t)> s_SourceReadExtensionPropertyValue("VeltoEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)");
InternalCallSlot<int32_t(ShellPtr)> s_ListenerGetNumExtensionProperties("VeltoEngine.AudioListener::GetNumExtensionProperties()");
InternalCallSlot<float(ShellPtr, int32_t)>
    s_ListenerReadExtensionPropertyValue("VeltoEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)");
// The INTERNAL_CALL_ signatures differ from the plain ones: they name the object in the text too,
// and take the PropertyName by reference. On this side the reference is an int32_t pointer, and
// callers pass the address of the PropertyName's id. That ties these slots to the id being a
// 32-bit integer.
InternalCallSlot<void(ShellPtr, int32_t, int32_t*)> s_SourceReadExtensionName(
    "VeltoEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(VeltoEngine.AudioSource,System.Int32,VeltoEngine.PropertyName&)");
InternalCallSlot<void(ShellPtr, int32_t, int32_t*)> s_SourceReadExtensionPropertyName(
    "VeltoEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(VeltoEngine.AudioSource,System.Int32,VeltoEngine.PropertyName&)");
InternalCallSlot<void(ShellPtr, int32_t*)> s_SourceClearExtensionProperties(
    "VeltoEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(VeltoEngine.AudioSource,VeltoEngine.PropertyName&)");
InternalCallSlot<void(ShellPtr, int32_t, int32_t*)> s_ListenerReadExtensionName(
    "VeltoEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(VeltoEngine.AudioListener,System.Int32,VeltoEngine.PropertyName&)");
InternalCallSlot<void(ShellPtr, int32_t, int32_t*)> s_ListenerReadExtensionPropertyName(
    "VeltoEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(VeltoEngine.AudioListener,System.Int32,VeltoEngine.PropertyName&)");
InternalCallSlot<void(ShellPtr, int32_t*)> s_ListenerClearExtensionProperties(
    "VeltoEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(VeltoEngine.AudioListener,VeltoEngine.PropertyName&)");
InternalCallSlot<int32_t()> s_SettingsGetSpeakerMode("VeltoEngine.AudioSettings::get_speakerMode()");
InternalCallSlot<int32_t()> s_SettingsGetOutputSampleRate("VeltoEngine.AudioSettings::get_outputSampleRate()");
// Both results come back through pointers, which match the two System.Int32& parameters in the
// text.
InternalCallSlot<void(int32_t*, int32_t*)> s_SettingsGetDSPBufferSize("VeltoEngine.AudioSettings::GetDSPBufferSize(System.Int32&,System.Int32&)");
InternalCallSlot<Ref<managed::String>()> s_SettingsGetSpatializerPluginName("VeltoEngine.AudioSettings::GetSpatializerPluginName()");
InternalCallSlot<Ref<managed::String>()> s_SettingsGetAmbisonicDecoderPluginName("VeltoEngine.AudioSettings::GetAmbisonicDecoderPluginName()");

// The texts of the clip's argument checks.
constexpr const char* kLengthMessage = "An audio clip needs a length of at least one sample frame.";
constexpr const char* kChannelsMessage = "An audio clip needs at least one channel.";
constexpr const char* kFrequencyMessage = "An audio clip needs a frequency above 0 Hz.";

// The field's extension when live; else a new scriptable object of the type
// kept when it is of the class expected.
template <class Plugin> Ref<Plugin> FieldOrNewPlugin(Ref<Plugin>& field, managed::Type* pluginType)
{
    // A live extension wins whatever pluginType says. Asking for type B while the field holds a
    // live A returns A, and nothing is created.
    if (Object::op_Implicit(field.Get()))
        return field;
    // The local reference holds the new object until the field has taken it over.
    Ref<ScriptableObject> made = ScriptableObject::CreateInstance(pluginType);
    // The cast yields null both for a null object and for one of another class, so the field then
    // holds null and the caller gets an empty reference. The old, no longer live value is
    // overwritten in either case. After such a failure the next call finds nothing live and tries
    // to create again.
    field = dynamic_cast<Plugin*>(made.Get());
    return field;
}

// Reaches the one statics object that holds the configuration event. The add, remove and invoke
// functions all go through here, so they work on the same field.
AudioSettingsStatics& SettingsStatics()
{
    return *managed::GetStatics<AudioSettingsStatics>();
}
} // namespace

// ---- AudioClip ----

void AudioClip::Describe(managed::ClassBuilder<AudioClip>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // The two Invoke entry points are instance methods and private, so managed code outside the
    // class has no ordinary access to them.
    constexpr uint32_t kEntry = kMethodPrivate;
    d.Name("VeltoEngine", "AudioClip", kAudioModuleAssembly).Flags(kTypeSealed);
    d.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, kFieldPrivate);
    d.Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, kFieldPrivate);
    d.Method<&AudioClip::Construct>(".ctor", kMethodPrivate);
    d.Property<&AudioClip::get_length>("length");
    d.Property<&AudioClip::get_isReadyToPlay>("isReadyToPlay");
    d.Property<&AudioClip::get_ambisonic>("ambisonic");
    d.Method<&AudioClip::Construct_Internal>("Construct_Internal", kMethodPrivate | kMethodStatic);
    // Names in a Params list go by position, so they must stay in the order of the C++ parameters.
    d.Method<&AudioClip::Init_Internal>("Init_Internal", kMethodPrivate).Params({"name", "lengthSamples", "channels", "frequency", "stream"});
    d.Method<&AudioClip::CreateUserClip>("CreateUserClip", kStatic)
        .Params({"name", "lengthSamples", "channels", "frequency", "stream", "pcmreadercallback", "pcmsetpositioncallback"});
    d.Method<&AudioClip::add_m_PCMReaderCallback>("add_m_PCMReaderCallback", kMethodPrivate).Params({"value"});
    d.Method<&AudioClip::remove_m_PCMReaderCallback>("remove_m_PCMReaderCallback", kMethodPrivate).Params({"value"});
    d.Method<&AudioClip::add_m_PCMSetPositionCallback>("add_m_PCMSetPositionCallback", kMethodPrivate).Params({"value"});
    d.Method<&AudioClip::remove_m_PCMSetPositionCallback>("remove_m_PCMSetPositionCallback", kMethodPrivate).Params({"value"});
    d.Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal", kEntry).Params({"data"});
    d.Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal", kEntry).Params({"position"});
}
MANAGED_CLASS_DEFINE(AudioClip)

void AudioClip::Construct()
{
    // Both delegates start out null, which the Invoke functions read as "nobody is listening".
    m_PCMReaderCallback = nullptr;
    m_PCMSetPositionCallback = nullptr;
}

float AudioClip::get_length()
{
    return s_ClipGetLength(this);
}

bool AudioClip::get_isReadyToPlay()
{
    return s_ClipGetIsReadyToPlay(this);
}

bool AudioClip::get_ambisonic()
{
    return s_ClipGetAmbisonic(this);
}

// The slot returns a plain object reference, which is narrowed to AudioClip here. The clip is not
// initialised yet; CreateUserClip tests the result and then calls Init_Internal on it.
Ref<AudioClip> AudioClip::Construct_Internal()
{
    return ResultCast<AudioClip>(s_ClipConstruct());
}

void AudioClip::Init_Internal(managed::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    s_ClipInit(this, name, lengthSamples, channels, frequency, stream);
}

// Builds a clip from script arguments. The checks run in parameter order and stop at the first
// failure: a null name with a length of 0 raises the null reference exception, and a length of 0
// with 0 channels reports only the length. Both callbacks are optional, and stream is passed on
// unchecked.
Ref<AudioClip> AudioClip::CreateUserClip(managed::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
                                         SampleReadCallback* pcmreadercallback, SamplePositionCallback* pcmsetpositioncallback)
{
    if (name == nullptr)
        managed::RaiseNullReferenceException();
    // The smallest value accepted is 1; 0 and negative numbers raise. The same bound holds for
    // channels and frequency below, and no upper limit is applied here.
    if (lengthSamples <= 0)
        managed::RaiseArgumentException(kLengthMessage);
    if (channels <= 0)
        managed::RaiseArgumentException(kChannelsMessage);
    if (frequency <= 0)
        managed::RaiseArgumentException(kFrequencyMessage);
    // Construction waits until the arguments have passed, so a refused call leaves no half-made
    // clip behind.
    Ref<AudioClip> clip = Construct_Internal();
    // The lines below use the clip without a further test, so they depend on this raise leaving
    // the function.
    if (!clip)
        managed::RaiseNullReferenceException();
    // The delegates go in before Init_Internal. Should the engine ask for samples or set a
    // position while it initialises the clip, the Invoke functions find the callbacks in place.
    // Attached afterwards, such early calls would be dropped silently.
    if (pcmreadercallback != nullptr)
        clip->add_m_PCMReaderCallback(pcmreadercallback);
    if (pcmsetpositioncallback != nullptr)
        clip->add_m_PCMSetPositionCallback(pcmsetpositioncallback);
    clip->Init_Internal(name, lengthSamples, channels, frequency, stream);
    return clip;
}

// Adds to the delegate already in the field instead of replacing it, so a second subscriber does
// not push out the first.
void AudioClip::add_m_PCMReaderCallback(SampleReadCallback* value)
{
    managed::CombineIntoField(m_PCMReaderCallback, value);
}

void AudioClip::remove_m_PCMReaderCallback(SampleReadCallback* value)
{
    managed::RemoveFromField(m_PCMReaderCallback, value);
}

void AudioClip::add_m_PCMSetPositionCallback(SamplePositionCallback* value)
{
    managed::CombineIntoField(m_PCMSetPositionCallback, value);
}

void AudioClip::remove_m_PCMSetPositionCallback(SamplePositionCallback* value)
{
    managed::RemoveFromField(m_PCMSetPositionCallback, value);
}

// Hands the sample buffer to the subscribed delegate. With no subscriber the call does nothing and
// the array keeps the contents it came with.
void AudioClip::InvokePCMReaderCallback_Internal(managed::Array<float>* data)
{
    // The field is read once into a local reference, and the test and the call both use that copy.
    // If a subscriber is removed in between, the delegate tested is still the one invoked, and the
    // reference keeps it alive for the call.
    if (Ref<SampleReadCallback> callback = managed::ReadField(m_PCMReaderCallback))
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (Ref<SamplePositionCallback> callback = managed::ReadField(m_PCMSetPositionCallback))
        callback->Invoke(position);
}

// ---- AudioBehaviour, AudioSource, AudioListener ----

void AudioBehaviour::Describe(managed::ClassBuilder<AudioBehaviour>& d)
{
    // Registers only a name: this class adds no fields or methods of its own to the type.
    d.Name("VeltoEngine", "AudioBehaviour", kAudioModuleAssembly);
}
MANAGED_CLASS_DEFINE(AudioBehaviour)

void AudioSource::Describe(managed::ClassBuilder<AudioSource>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AudioSource", kAudioModuleAssembly).Flags(kTypeSealed);
    // Volume is registered with a setter alone, as are timeSamples, loop and playOnAwake. Time,
    // clip and mute have both accessors.
    d.Property<&AudioSource::set_volume>("volume");
    d.Property<&AudioSource::get_time, &AudioSource::set_time>("time");
    d.Property<&AudioSource::set_timeSamples>("timeSamples");
    d.Property<&AudioSource::get_clip, &AudioSource::set_clip>("clip");
    d.Method<&AudioSource::Play>("Play").Params({"delay"});
    // Two C++ functions share the managed name Play. Their parameter lists tell them apart: the
    // one above takes a delay, this one has no named parameters.
    d.Method<&AudioSource::PlayImmediately>("Play");
    d.Method<&AudioSource::Stop>("Stop");
    d.Property<&AudioSource::get_isPlaying>("isPlaying");
    d.Property<&AudioSource::set_loop>("loop");
    d.Property<&AudioSource::set_playOnAwake>("playOnAwake");
    d.Property<&AudioSource::get_spatialize>("spatialize");
    d.Property<&AudioSource::get_spatializeInternal>("spatializeInternal", kMethodAssembly);
    d.Property<&AudioSource::get_mute, &AudioSource::set_mute>("mute");
    d.Method<&AudioSource::GetNumExtensionProperties>("GetNumExtensionProperties", kMethodAssembly);
    d.Method<&AudioSource::ReadExtensionPropertyValue>("ReadExtensionPropertyValue", kMethodAssembly).Params({"sourceIndex"});
    // The two extension fields are separate, so one source can hold a spatializer and an ambisonic
    // decoder at the same time.
    d.Field("spatializerExtension", &AudioSource::spatializerExtension, kFieldAssembly);
    d.Field("ambisonicExtension", &AudioSource::ambisonicExtension, kFieldAssembly);
    d.Method<&AudioSource::ReadExtensionName>("ReadExtensionName", kMethodAssembly).Params({"sourceIndex"});
    d.Method<&AudioSource::ReadExtensionPropertyName>("ReadExtensionPropertyName", kMethodAssembly).Params({"sourceIndex"});
    d.Method<&AudioSource::ClearExtensionProperties>("ClearExtensionProperties", kMethodAssembly).Params({"extensionName"});
    d.Method<&AudioSource::AddSpatializerPlugin>("AddSpatializerPlugin", kMethodAssembly).Params({"pluginType"});
    d.Method<&AudioSource::AddAmbisonicPlugin>("AddAmbisonicPlugin", kMethodAssembly).Params({"pluginType"});
}
MANAGED_CLASS_DEFINE(AudioSource)

void AudioSource::set_volume(float value)
{
    s_SourceSetVolume(this, value);
}

float AudioSource::get_time()
{
    return s_SourceGetTime(this);
}

void AudioSource::set_time(float value)
{
    s_SourceSetTime(this, value);
}

void AudioSource::set_timeSamples(int32_t value)
{
    s_SourceSetTimeSamples(this, value);
}

// The result can be empty or refer to a clip that is no longer live, so InvokeOnAudioSourcePlay
// tests it before asking for get_ambisonic.
Ref<AudioClip> AudioSource::get_clip()
{
    return ResultCast<AudioClip>(s_SourceGetClip(this));
}

// The value goes to the engine as it comes; null is not filtered out here.
void AudioSource::set_clip(AudioClip* value)
{
    s_SourceSetClip(this, value);
}

void AudioSource::Play(uint64_t delay)
{
    s_SourcePlay(this, delay);
}

void AudioSource::Stop()
{
    s_SourceStop(this);
}

bool AudioSource::get_isPlaying()
{
    return s_SourceGetIsPlaying(this);
}

void AudioSource::set_loop(bool value)
{
    s_SourceSetLoop(this, value);
}

void AudioSource::set_playOnAwake(bool value)
{
    s_SourceSetPlayOnAwake(this, value);
}

bool AudioSource::get_spatializeInternal()
{
    return s_SourceGetSpatializeInternal(this);
}

bool AudioSource::get_mute()
{
    return s_SourceGetMute(this);
}

void AudioSource::set_mute(bool value)
{
    s_SourceSetMute(this, value);
}

int32_t AudioSource::GetNumExtensionProperties()
{
    return s_SourceGetNumExtensionProperties(this);
}

float AudioSource::ReadExtensionPropertyValue(int32_t index)
{
    return s_SourceReadExtensionPropertyValue(this, index);
}

// The engine writes the id straight into the local PropertyName, which is then returned by value.
// The index is not checked on this side, here or in the other Read functions.
PropertyName AudioSource::ReadExtensionName(int32_t sourceIndex)
{
    PropertyName name;
    s_SourceReadExtensionName(this, sourceIndex, &name.id);
    return name;
}

PropertyName AudioSource::ReadExtensionPropertyName(int32_t sourceIndex)
{
    PropertyName name;
    s_SourceReadExtensionPropertyName(this, sourceIndex, &name.id);
    return name;
}

// The name arrives by value, so the engine gets the address of a local copy. The address is good
// only for the length of the call, and a write through it would not reach the caller's name.
void AudioSource::ClearExtensionProperties(PropertyName extensionName)
{
    s_SourceClearExtensionProperties(this, &extensionName.id);
}

// While the extension is live, repeated calls return the same object. The result is empty when the
// object created is not an AudioSourcePlugin.
Ref<AudioSourcePlugin> AudioSource::AddSpatializerPlugin(managed::Type* pluginType)
{
    return FieldOrNewPlugin(spatializerExtension, pluginType);
}

// Works on its own field, so adding a decoder neither replaces nor returns the spatializer.
Ref<AudioSourcePlugin> AudioSource::AddAmbisonicPlugin(managed::Type* pluginType)
{
    return FieldOrNewPlugin(ambisonicExtension, pluginType);
}

void AudioListener::Describe(managed::ClassBuilder<AudioListener>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AudioListener", kAudioModuleAssembly).Flags(kTypeSealed);
    d.Method<&AudioListener::GetNumExtensionProperties>("GetNumExtensionProperties", kMethodAssembly);
    d.Method<&AudioListener::ReadExtensionPropertyValue>("ReadExtensionPropertyValue", kMethodAssembly).Params({"listenerIndex"});
    // A listener has this one extension field, where a source has two.
    d.Field("spatializerExtension", &AudioListener::spatializerExtension, kFieldAssembly);
    d.Method<&AudioListener::ReadExtensionName>("ReadExtensionName", kMethodAssembly).Params({"listenerIndex"});
    d.Method<&AudioListener::ReadExtensionPropertyName>("ReadExtensionPropertyName", kMethodAssembly).Params({"listenerIndex"});
    d.Method<&AudioListener::ClearExtensionProperties>("ClearExtensionProperties", kMethodAssembly).Params({"extensionName"});
    d.Method<&AudioListener::AddPlugin>("AddPlugin", kMethodAssembly).Params({"pluginType"});
}
MANAGED_CLASS_DEFINE(AudioListener)

int32_t AudioListener::GetNumExtensionProperties()
{
    return s_ListenerGetNumExtensionProperties(this);
}

float AudioListener::ReadExtensionPropertyValue(int32_t index)
{
    return s_ListenerReadExtensionPropertyValue(this, index);
}

PropertyName AudioListener::ReadExtensionName(int32_t listenerIndex)
{
    PropertyName name;
    s_ListenerReadExtensionName(this, listenerIndex, &name.id);
    return name;
}

PropertyName AudioListener::ReadExtensionPropertyName(int32_t listenerIndex)
{
    PropertyName name;
    s_ListenerReadExtensionPropertyName(this, listenerIndex, &name.id);
    return name;
}

void AudioListener::ClearExtensionProperties(PropertyName extensionName)
{
    s_ListenerClearExtensionProperties(this, &extensionName.id);
}

// Follows the same keep-or-create rule as the source's Add functions, but the object created must
// be an AudioListenerPlugin to be kept.
Ref<AudioListenerPlugin> AudioListener::AddPlugin(managed::Type* pluginType)
{
    return FieldOrNewPlugin(spatializerExtension, pluginType);
}

// ---- AudioSettings ----

void AudioSettingsStatics::Describe(managed::ClassBuilder<AudioSettingsStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AudioSettings/Statics", kAudioModuleAssembly);
    // The event's storage belongs to this separate statics class, not to AudioSettings itself.
    d.Field("OnAudioConfigurationChanged", &AudioSettingsStatics::OnAudioConfigurationChanged, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(AudioSettingsStatics)

void AudioSettings::Describe(managed::ClassBuilder<AudioSettings>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Unlike the clip's private entry points, these are static and visible within the managed
    // assembly.
    constexpr uint32_t kEntry = kMethodAssembly | kMethodStatic;
    d.Name("VeltoEngine", "AudioSettings", kAudioModuleAssembly).Flags(kTypeSealed);
    // Shows the member of AudioSettingsStatics as a static field of AudioSettings. Both
    // descriptions name the same C++ member, so renaming it or changing its type affects both.
    d.StaticField("OnAudioConfigurationChanged", &AudioSettingsStatics::OnAudioConfigurationChanged, kFieldPrivate);
    d.Property<&AudioSettings::get_speakerMode>("speakerMode", kStatic);
    d.Property<&AudioSettings::get_outputSampleRate>("outputSampleRate", kStatic);
    d.Method<&AudioSettings::GetDSPBufferSize>("GetDSPBufferSize", kStatic).Params({"bufferLength", "numBuffers"});
    d.Method<&AudioSettings::GetSpatializerPluginName>("GetSpatializerPluginName", kEntry);
    d.Method<&AudioSettings::GetAmbisonicDecoderPluginName>("GetAmbisonicDecoderPluginName", kEntry);
    d.Method<&AudioSettings::add_OnAudioConfigurationChanged>("add_OnAudioConfigurationChanged", kStatic).Params({"value"});
    d.Method<&AudioSettings::remove_OnAudioConfigurationChanged>("remove_OnAudioConfigurationChanged", kStatic).Params({"value"});
    d.Method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged", kEntry).Params({"deviceWasChanged"});
    d.Method<&AudioSettings::InvokeOnAudioManagerUpdate>("InvokeOnAudioManagerUpdate", kEntry);
    d.Method<&AudioSettings::InvokeOnAudioSourcePlay>("InvokeOnAudioSourcePlay", kEntry).Params({"source"});
}
MANAGED_CLASS_DEFINE(AudioSettings)

int32_t AudioSettings::get_speakerMode()
{
    return s_SettingsGetSpeakerMode();
}

int32_t AudioSettings::get_outputSampleRate()
{
    return s_SettingsGetOutputSampleRate();
}

// Passes the caller's pointers on without testing them, and one engine call serves both values.
void AudioSettings::GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    s_SettingsGetDSPBufferSize(bufferLength, numBuffers);
}

Ref<managed::String> AudioSettings::GetSpatializerPluginName()
{
    return s_SettingsGetSpatializerPluginName();
}

Ref<managed::String> AudioSettings::GetAmbisonicDecoderPluginName()
{
    return s_SettingsGetAmbisonicDecoderPluginName();
}

// Combines the handler into the shared static field, so subscriptions last beyond the caller until
// they are removed.
void AudioSettings::add_OnAudioConfigurationChanged(ConfigurationChangedHandler* value)
{
    managed::CombineIntoField(SettingsStatics().OnAudioConfigurationChanged, value);
}

void AudioSettings::remove_OnAudioConfigurationChanged(ConfigurationChangedHandler* value)
{
    managed::RemoveFromField(SettingsStatics().OnAudioConfigurationChanged, value);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // As with the clip callbacks, one read into a local reference serves both the test and the
    // call. With no handler subscribed, the notification ends here.
    if (Ref<ConfigurationChangedHandler> handler = managed::ReadField(SettingsStatics().OnAudioConfigurationChanged))
        handler->Invoke(deviceWasChanged);
}
} // namespace VeltoEngine

namespace VeltoEngine
{
void AudioSettings::InvokeOnAudioManagerUpdate()
{
    AudioExtensionManager::UpdatePlugins();
}

// Prepares up to two extensions for a source about to play, the spatializer first and then the
// ambisonic decoder. The two are independent: with no spatializer attached but an ambisonic clip,
// only the decoder is prepared; with both attached, PrepareForPlay runs twice, once for each.
void AudioSettings::InvokeOnAudioSourcePlay(AudioSource* source)
{
    // The attach call may return an empty reference, in which case there is nothing to prepare and
    // the decoder step still follows.
    if (Ref<AudioSourcePlugin> plugin = AudioExtensionManager::AttachSourceSpatializer(source))
        AudioExtensionManager::PrepareForPlay(plugin.Get());
    // A null source has already gone through the spatializer step by now. It must stop here
    // because the next line calls a method on it.
    if (source == nullptr)
        return;
    Ref<AudioClip> clip = source->get_clip();
    // The order of the test matters: get_ambisonic is reached only for a live clip, so a source
    // with no clip skips the decoder without an engine call on null. A live clip that is not
    // ambisonic attaches no decoder either.
    if (VeltoEngine::Object::op_Implicit(clip.Get()) && clip->get_ambisonic())
        if (Ref<AudioSourcePlugin> decoder = AudioExtensionManager::AttachAmbisonicDecoder(source))
            AudioExtensionManager::PrepareForPlay(decoder.Get());
}
} // namespace VeltoEngine
