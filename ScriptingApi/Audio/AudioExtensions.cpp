/*
 * Finds the extension plug-ins that match the project's spatializer and ambisonic decoder names,
 * attaches them to audio sources and the listener, and runs them. An attach method looks through a
 * definition list, resolves the entry's managed type, has the source or listener create the
 * plug-in, and for spatializers copies the stored properties into it. PrepareForPlay starts a
 * source plug-in and puts it on a shared update list, which UpdatePlugins walks on each pass while
 * retiring plug-ins whose source has stopped. Lists, cursor and cached names live in one statics
 * object, and each plug-in's updateIndex must match its slot in the update list.
 */
#include "ScriptingApi/Audio/AudioExtensions.h"

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/Generics.h"

namespace VeltoEngine
{
namespace
{
using managed::Ref;

// The call returns a plain managed object, so GetAudioListener narrows it with ResultCast before
// anyone uses it as an engine object.
managed::InternalCallSlot<Ref<managed::Object>()> s_GetAudioListener("VeltoEngine.AudioExtensionManager::GetAudioListener()");

AudioExtensionManagerStatics& Statics()
{
    return *managed::GetStatics<AudioExtensionManagerStatics>();
}

// Used in place of a plain null test because a shell can still be referenced after its native
// object is gone, and calling into such a shell raises an exception.
bool IsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

// Plug-in names are compared by the id of their PropertyName rather than as strings, so both sides
// of a comparison must come through this type.
PropertyName NameOf(managed::String* text)
{
    return PropertyName(text);
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}
} // namespace

// ---- The extension classes ----

void AudioSourcePlugin::Construct()
{
    ScriptableObject::Construct();
    // -1 means not on the update list. It has to be set here because 0 is a valid slot, and
    // AddToUpdateList would take a plug-in with index 0 as already listed and never add it.
    updateIndex = -1;
}

// Stops the plug-in and leaves the update list before looking at the source, so a plug-in whose
// source is already gone is still removed from the list.
void AudioSourcePlugin::DisposePlugin()
{
    Stop();
    AudioExtensionManager::RemoveFromUpdateList(this);
    if (!IsLive(audioSource.Get()))
        return;
    // Each field is cleared only if it still holds this plug-in, so disposing of an old one does
    // not detach a replacement attached since.
    if (audioSource->spatializerExtension.Get() == this)
        audioSource->spatializerExtension = nullptr;
    if (audioSource->ambisonicExtension.Get() == this)
        audioSource->ambisonicExtension = nullptr;
}

void AudioSourcePlugin::Describe(managed::ClassBuilder<AudioSourcePlugin>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "AudioSourcePlugin", kAudioModuleAssembly);
    d.Field("audioSource", &AudioSourcePlugin::audioSource, kFieldAssembly);
    d.Field("updateIndex", &AudioSourcePlugin::updateIndex, kFieldAssembly);
    d.Method<&AudioSourcePlugin::Construct>(".ctor", kMethodPublic);
    d.Method<&AudioSourcePlugin::ReadProperty>("ReadProperty", kVirtual).Params({"propertyName"});
    d.Method<&AudioSourcePlugin::WriteProperty>("WriteProperty", kVirtual).Params({"propertyName", "propertyValue"});
    d.Method<&AudioSourcePlugin::Play>("Play", kVirtual);
    d.Method<&AudioSourcePlugin::Stop>("Stop", kVirtual);
    d.Method<&AudioSourcePlugin::UpdatePlugin>("UpdatePlugin", kVirtual);
    // Registered without kVirtual, unlike the hooks above: a derived class adds its own shutdown
    // through Stop, which DisposePlugin calls first.
    d.Method<&AudioSourcePlugin::DisposePlugin>("DisposePlugin");
}
MANAGED_CLASS_DEFINE(AudioSourcePlugin)

void AudioListenerPlugin::Describe(managed::ClassBuilder<AudioListenerPlugin>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name("VeltoEngine", "AudioListenerPlugin", kAudioModuleAssembly);
    d.Field("audioListener", &AudioListenerPlugin::audioListener, kFieldAssembly);
    d.Method<&AudioListenerPlugin::ReadProperty>("ReadProperty", kVirtual).Params({"propertyName"});
    d.Method<&AudioListenerPlugin::WriteProperty>("WriteProperty", kVirtual).Params({"propertyName", "propertyValue"});
    d.Method<&AudioListenerPlugin::UpdatePlugin>("UpdatePlugin", kVirtual);
}
MANAGED_CLASS_DEFINE(AudioListenerPlugin)

void AudioPluginDefinition::Construct(managed::String* moduleName, managed::String* nameSpace, managed::String* typeName)
{
    pluginModuleName = moduleName;
    pluginNamespace = nameSpace;
    pluginTypeName = typeName;
    // Only names are stored here. The type is looked up on the first GetPluginType call.
    pluginType = nullptr;
}

// Resolves the type from its names and caches it. Only a found type is kept: after a failed lookup
// pluginType stays null and the next call searches again.
Ref<managed::Type> AudioPluginDefinition::GetPluginType()
{
    if (pluginType)
        return pluginType;
    using managed::Strings;
    Ref<managed::String> name = Strings::Concat(pluginNamespace.Get(), Text(".").Get(), pluginTypeName.Get());
    // A null and an empty module name are treated alike. With module "M", namespace "N" and type
    // "T" the lookup is for "N.T, M", and there is no fallback to another module if that fails.
    if (pluginModuleName && pluginModuleName->GetLength() > 0)
        pluginType = managed::Type::GetType(Strings::Concat(name.Get(), Text(", ").Get(), pluginModuleName.Get()).Get());
    else
    {
        // Without a module: the audio module itself first.
        Ref<managed::String> inAudio =
            Strings::Concat(name.Get(), Text(", VeltoEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null").Get());
        // For namespace "N" and type "T" this tries "N.T" qualified with the audio module, then
        // "N.T" alone.
        pluginType = managed::Type::GetType(inAudio.Get());
        if (!pluginType)
            pluginType = managed::Type::GetType(name.Get());
    }
    return pluginType;
}

void AudioPluginDefinition::Describe(managed::ClassBuilder<AudioPluginDefinition>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AudioPluginDefinition", kAudioModuleAssembly).Flags(kTypeSealed);
    d.Field("pluginModuleName", &AudioPluginDefinition::pluginModuleName, kFieldPublic);
    d.Field("pluginNamespace", &AudioPluginDefinition::pluginNamespace, kFieldPublic);
    d.Field("pluginTypeName", &AudioPluginDefinition::pluginTypeName, kFieldPublic);
    d.Field("pluginType", &AudioPluginDefinition::pluginType, kFieldPrivate);
    d.Method<&AudioPluginDefinition::Construct>(".ctor", kMethodPublic).Params({"pluginModuleName", "pluginNamespace", "pluginTypeName"});
    d.Method<&AudioPluginDefinition::GetPluginType>("GetPluginType");
}
MANAGED_CLASS_DEFINE(AudioPluginDefinition)

void AudioSpatializerDefinition::Construct(PropertyName name, AudioPluginDefinition* pluginDefinition)
{
    // The same entry type serves the source list and the listener list. Which of the two an entry
    // applies to depends on the list it is added to.
    pluginName = name;
    definition = pluginDefinition;
}

void AudioSpatializerDefinition::Describe(managed::ClassBuilder<AudioSpatializerDefinition>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AudioSpatializerDefinition", kAudioModuleAssembly).Flags(kTypeSealed);
    d.Field("pluginName", &AudioSpatializerDefinition::pluginName, kFieldPublic);
    d.Field("definition", &AudioSpatializerDefinition::definition, kFieldPublic);
    d.Method<&AudioSpatializerDefinition::Construct>(".ctor", kMethodAssembly).Params({"pluginName", "definition"});
}
MANAGED_CLASS_DEFINE(AudioSpatializerDefinition)

void AudioAmbisonicDecoderDefinition::Construct(PropertyName name, AudioPluginDefinition* pluginDefinition)
{
    // Holds the same two values as a spatializer entry, but as a separate type, so the typed lists
    // cannot mix decoders with spatializers.
    pluginName = name;
    definition = pluginDefinition;
}

void AudioAmbisonicDecoderDefinition::Describe(managed::ClassBuilder<AudioAmbisonicDecoderDefinition>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AudioAmbisonicDecoderDefinition", kAudioModuleAssembly).Flags(kTypeSealed);
    d.Field("pluginName", &AudioAmbisonicDecoderDefinition::pluginName, kFieldPublic);
    d.Field("definition", &AudioAmbisonicDecoderDefinition::definition, kFieldPublic);
    d.Method<&AudioAmbisonicDecoderDefinition::Construct>(".ctor", kMethodAssembly).Params({"pluginName", "definition"});
}
MANAGED_CLASS_DEFINE(AudioAmbisonicDecoderDefinition)

// ---- The extension manager ----

void AudioExtensionManagerStatics::Initialize()
{
    using managed::New;
    // The lists must exist before any manager method runs, since those methods dereference them
    // without a null test.
    listenerSpatializerDefinitions = New<AudioExtensionManager::List<AudioSpatializerDefinition>>();
    sourceSpatializerDefinitions = New<AudioExtensionManager::List<AudioSpatializerDefinition>>();
    sourceAmbisonicDecoderDefinitions = New<AudioExtensionManager::List<AudioAmbisonicDecoderDefinition>>();
    pluginsToUpdate = New<AudioExtensionManager::List<AudioSourcePlugin>>();
    nextStopIndex = 0;
    defaultDefinitionsRegistered = false;
    // Id 0 marks a name as not chosen yet. The property writers test for it and fill in the name
    // on first use.
    sourceSpatializerPropertiesName = PropertyName(0);
    listenerSpatializerPropertiesName = PropertyName(0);
}

void AudioExtensionManagerStatics::Describe(managed::ClassBuilder<AudioExtensionManagerStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kStaticField = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine", "AudioExtensionManager/Statics", kAudioModuleAssembly);
    d.Field("listenerSpatializerDefinitions", &AudioExtensionManagerStatics::listenerSpatializerDefinitions,
            kStaticField);
    d.Field("sourceSpatializerDefinitions", &AudioExtensionManagerStatics::sourceSpatializerDefinitions, kStaticField);
    d.Field("sourceAmbisonicDecoderDefinitions", &AudioExtensionManagerStatics::sourceAmbisonicDecoderDefinitions,
            kStaticField);
    d.Field("pluginsToUpdate", &AudioExtensionManagerStatics::pluginsToUpdate, kStaticField);
    d.Field("nextStopIndex", &AudioExtensionManagerStatics::nextStopIndex, kStaticField);
    d.Field("defaultDefinitionsRegistered", &AudioExtensionManagerStatics::defaultDefinitionsRegistered, kStaticField);
    d.Field("sourceSpatializerPropertiesName", &AudioExtensionManagerStatics::sourceSpatializerPropertiesName, kStaticField);
    d.Field("listenerSpatializerPropertiesName", &AudioExtensionManagerStatics::listenerSpatializerPropertiesName, kStaticField);
}
MANAGED_CLASS_DEFINE(AudioExtensionManagerStatics)

Ref<VeltoEngine::Object> AudioExtensionManager::GetAudioListener()
{
    return ResultCast<VeltoEngine::Object>(s_GetAudioListener());
}

void AudioExtensionManager::RegisterDefaultDefinitions()
{
    Statics().defaultDefinitionsRegistered = true;
}

// Returns the source's live spatializer plug-in, or creates one from the first usable definition.
// Null means that the source is gone, that it is not spatialized, or that no definition gave a
// plug-in.
Ref<AudioSourcePlugin> AudioExtensionManager::AttachSourceSpatializer(AudioSource* source)
{
    if (!IsLive(source) || !source->get_spatialize())
        return nullptr;
    // Makes repeated calls cheap and keeps the stored properties from being applied twice.
    if (IsLive(source->spatializerExtension.Get()))
        return source->spatializerExtension;
    RegisterDefaultDefinitions();
    const PropertyName wanted = NameOf(AudioSettings::GetSpatializerPluginName().Get());
    for (const Ref<AudioSpatializerDefinition>& entry : *Statics().sourceSpatializerDefinitions)
    {
        // Null entries and entries without a plug-in definition are passed over, not treated as
        // errors.
        if (!entry || entry->pluginName.id != wanted.id || !entry->definition)
            continue;
        Ref<managed::Type> type = entry->definition->GetPluginType();
        Ref<AudioSourcePlugin> plugin = source->AddSpatializerPlugin(type.Get());
        // A matching name is not enough: when the type yields no live plug-in, the search goes on,
        // so a later entry with the same name can still serve.
        if (!IsLive(plugin.Get()))
            continue;
        // The back reference must be set before WriteSourceProperties, which reaches the source
        // through the plug-in.
        plugin->audioSource = source;
        source->spatializerExtension = plugin;
        WriteSourceProperties(plugin.Get(), type->GetName().Get());
        return plugin;
    }
    return nullptr;
}

// Follows the same search as AttachSourceSpatializer, with two differences: the source's
// spatialize setting is not consulted, and no stored properties are copied to the plug-in.
Ref<AudioSourcePlugin> AudioExtensionManager::AttachAmbisonicDecoder(AudioSource* source)
{
    if (!IsLive(source))
        return nullptr;
    if (IsLive(source->ambisonicExtension.Get()))
        return source->ambisonicExtension;
    const PropertyName wanted = NameOf(AudioSettings::GetAmbisonicDecoderPluginName().Get());
    for (const Ref<AudioAmbisonicDecoderDefinition>& entry : *Statics().sourceAmbisonicDecoderDefinitions)
    {
        if (!entry || entry->pluginName.id != wanted.id || !entry->definition)
            continue;
        Ref<managed::Type> type = entry->definition->GetPluginType();
        Ref<AudioSourcePlugin> plugin = source->AddAmbisonicPlugin(type.Get());
        if (!IsLive(plugin.Get()))
            continue;
        plugin->audioSource = source;
        source->ambisonicExtension = plugin;
        return plugin;
    }
    return nullptr;
}

// Gives the listener its one plug-in. UpdatePlugins calls this on every pass, so after the first
// success it normally just returns the existing one.
Ref<AudioListenerPlugin> AudioExtensionManager::AttachListenerSpatializer(AudioListener* listener)
{
    if (!IsLive(listener))
        return nullptr;
    if (IsLive(listener->spatializerExtension.Get()))
        return listener->spatializerExtension;
    const PropertyName spatializer = NameOf(AudioSettings::GetSpatializerPluginName().Get());
    const PropertyName decoder = NameOf(AudioSettings::GetAmbisonicDecoderPluginName().Get());
    for (const Ref<AudioSpatializerDefinition>& entry : *Statics().listenerSpatializerDefinitions)
    {
        // An entry may match either the spatializer or the decoder name. Both share one field on
        // the listener, so if the list holds a decoder entry followed by a spatializer entry and
        // both names match, the decoder entry is tried first and wins if it yields a live plug-in.
        if (!entry || !entry->definition || (entry->pluginName.id != spatializer.id && entry->pluginName.id != decoder.id))
            continue;
        Ref<managed::Type> type = entry->definition->GetPluginType();
        Ref<AudioListenerPlugin> plugin = listener->AddPlugin(type.Get());
        if (!IsLive(plugin.Get()))
            continue;
        // Set before WriteListenerProperties, which reads the listener from the plug-in.
        plugin->audioListener = listener;
        listener->spatializerExtension = plugin;
        WriteListenerProperties(plugin.Get(), type->GetName().Get());
        return plugin;
    }
    return nullptr;
}

// Hands the plug-in the property values stored on its source under the spatializer's name, then
// drops them from the source. The plug-in's audioSource must already be set.
void AudioExtensionManager::WriteSourceProperties(AudioSourcePlugin* plugin, managed::String* typeName)
{
    AudioExtensionManagerStatics& statics = Statics();
    // The name is taken from the first plug-in type written and kept from then on, so later calls
    // filter by that same name whatever typeName they pass.
    if (statics.sourceSpatializerPropertiesName.id == 0)
        statics.sourceSpatializerPropertiesName = NameOf(typeName);
    AudioSource* source = plugin->audioSource.Get();
    for (int32_t i = 0; i < source->GetNumExtensionProperties(); ++i)
        if (source->ReadExtensionName(i).id == statics.sourceSpatializerPropertiesName.id)
            plugin->WriteProperty(source->ReadExtensionPropertyName(i), source->ReadExtensionPropertyValue(i));
    // Clearing waits until the loop is done, because the loop reads the stored properties by index
    // up to their current count.
    source->ClearExtensionProperties(statics.sourceSpatializerPropertiesName);
}

// The listener's counterpart of WriteSourceProperties, with its own cached name, so the source and
// listener names are chosen independently.
void AudioExtensionManager::WriteListenerProperties(AudioListenerPlugin* plugin, managed::String* typeName)
{
    AudioExtensionManagerStatics& statics = Statics();
    if (statics.listenerSpatializerPropertiesName.id == 0)
        statics.listenerSpatializerPropertiesName = NameOf(typeName);
    AudioListener* listener = plugin->audioListener.Get();
    for (int32_t i = 0; i < listener->GetNumExtensionProperties(); ++i)
        if (listener->ReadExtensionName(i).id == statics.listenerSpatializerPropertiesName.id)
            plugin->WriteProperty(listener->ReadExtensionPropertyName(i), listener->ReadExtensionPropertyValue(i));
    listener->ClearExtensionProperties(statics.listenerSpatializerPropertiesName);
}

// Play runs before the plug-in is listed, so it has been started before its first UpdatePlugin
// from the list. A null or dead plug-in is ignored, which lets callers pass an attach result
// straight in.
void AudioExtensionManager::PrepareForPlay(AudioSourcePlugin* plugin)
{
    if (!IsLive(plugin))
        return;
    plugin->Play();
    AddToUpdateList(plugin);
}

void AudioExtensionManager::AddToUpdateList(AudioSourcePlugin* plugin)
{
    RegisterDefaultDefinitions();
    // A source that plays again while its plug-in is still listed must not add a second entry,
    // since one updateIndex can describe only one slot.
    if (plugin->updateIndex >= 0)
        return;
    List<AudioSourcePlugin>& list = *Statics().pluginsToUpdate;
    list.Add(plugin);
    // The new entry is last, so its slot is the count less one: added to a list of three, it gets
    // index 3.
    plugin->updateIndex = list.GetCount() - 1;
}

// Removes in constant time by moving the last plug-in into the freed slot, so list order is not
// kept. With A, B, C, D, removing B puts D in slot 1, sets D's updateIndex to 1 and drops slot 3,
// leaving A, D, C.
void AudioExtensionManager::RemoveFromUpdateList(AudioSourcePlugin* plugin)
{
    List<AudioSourcePlugin>& list = *Statics().pluginsToUpdate;
    const int32_t index = plugin->updateIndex;
    // An unlisted plug-in has -1 and skips the move, so removing it twice changes nothing.
    if (index >= 0 && index < list.GetCount())
    {
        const int32_t last = list.GetCount() - 1;
        Ref<AudioSourcePlugin> moved = list.GetItem(last);
        list.SetItem(index, moved);
        moved->updateIndex = index;
        list.RemoveAt(last);
    }
    // Must come last: when the plug-in is itself the final entry, it is also the moved one and has
    // just been given its old index again.
    plugin->updateIndex = -1;
}

// One pass: update the listener's plug-in, update every listed source plug-in, then check a few of
// them for sources that no longer play. A plug-in whose source has stopped therefore keeps
// receiving UpdatePlugin until the cursor reaches it.
void AudioExtensionManager::UpdatePlugins()
{
    RegisterDefaultDefinitions();
    Ref<AudioListener> listener = ResultCast<AudioListener>(GetAudioListener());
    if (listener)
        if (Ref<AudioListenerPlugin> plugin = AttachListenerSpatializer(listener.Get()); IsLive(plugin.Get()))
            plugin->UpdatePlugin();
    AudioExtensionManagerStatics& statics = Statics();
    List<AudioSourcePlugin>& list = *statics.pluginsToUpdate;
    // The count is read again at each step because UpdatePlugin is virtual and an override may
    // change the list.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        list.GetItem(i)->UpdatePlugin();
    // The cursor survives between passes, while DisposePlugin can shorten the list in the
    // meantime, so it is brought back into range before use.
    if (statics.nextStopIndex >= list.GetCount())
        statics.nextStopIndex = 0;
    if (list.GetCount() == 0)
        return;
    // Checks about an eighth of the list, and at least one entry, per pass. With 20 plug-ins this
    // is 20 / 8 + 1 = 3; starting at slot 18 with all still playing, it checks 18, 19 and 0 and
    // leaves the cursor at 1. An unchanged list is covered in at most eight passes.
    const int32_t toCheck = list.GetCount() / 8 + 1;
    for (int32_t checked = 0; checked < toCheck && list.GetCount() > 0; ++checked)
    {
        Ref<AudioSourcePlugin> plugin = list.GetItem(statics.nextStopIndex);
        AudioSource* source = plugin->audioSource.Get();
        // The live test must come first, because the two getters raise an exception on a source
        // whose native object is gone.
        if (!IsLive(source) || !source->get_enabled() || !source->get_isPlaying())
        {
            // Retiring only stops and unlists the plug-in. It stays attached to its source, so the
            // next play can reuse it through the attach methods.
            plugin->Stop();
            RemoveFromUpdateList(plugin.Get());
            // The plug-in moved into the slot is examined next.
            if (statics.nextStopIndex >= list.GetCount())
                statics.nextStopIndex = 0;
        }
        else
        {
            ++statics.nextStopIndex;
            if (statics.nextStopIndex >= list.GetCount())
                statics.nextStopIndex = 0;
        }
    }
}

// Hands out the shared list itself, not a copy, so a definition added through it is seen by the
// next attach that searches the list.
AudioExtensionManager::List<AudioSpatializerDefinition>* AudioExtensionManager::GetSourceSpatializerDefinitions()
{
    return Statics().sourceSpatializerDefinitions.Get();
}

AudioExtensionManager::List<AudioSpatializerDefinition>* AudioExtensionManager::GetListenerSpatializerDefinitions()
{
    return Statics().listenerSpatializerDefinitions.Get();
}

AudioExtensionManager::List<AudioAmbisonicDecoderDefinition>* AudioExtensionManager::GetSourceAmbisonicDecoderDefinitions()
{
    return Statics().sourceAmbisonicDecoderDefinitions.Get();
}

// Also the live list. Changing it directly would leave updateIndex out of step with the slots, so
// entries should go through AddToUpdateList and RemoveFromUpdateList.
AudioExtensionManager::List<AudioSourcePlugin>* AudioExtensionManager::GetPluginsToUpdate()
{
    return Statics().pluginsToUpdate.Get();
}

// The slot where the next pass begins its stop check. It can lie past the end after a removal
// between passes, until UpdatePlugins resets it.
int32_t AudioExtensionManager::GetNextStopIndex()
{
    return Statics().nextStopIndex;
}

void AudioExtensionManager::Describe(managed::ClassBuilder<AudioExtensionManager>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodAssembly | kMethodStatic;
    d.Name("VeltoEngine", "AudioExtensionManager", kAudioModuleAssembly).Flags(kTypeSealed);
    d.Method<&AudioExtensionManager::GetAudioListener>("GetAudioListener", kStatic);
    d.Method<&AudioExtensionManager::RegisterDefaultDefinitions>("RegisterDefaultDefinitions", kStatic);
    d.Method<&AudioExtensionManager::AttachSourceSpatializer>("AttachSourceSpatializer", kStatic).Params({"source"});
    d.Method<&AudioExtensionManager::AttachAmbisonicDecoder>("AttachAmbisonicDecoder", kStatic).Params({"source"});
    d.Method<&AudioExtensionManager::AttachListenerSpatializer>("AttachListenerSpatializer", kStatic).Params({"listener"});
    d.Method<&AudioExtensionManager::WriteSourceProperties>("WriteSourceProperties", kStatic).Params({"plugin", "typeName"});
    d.Method<&AudioExtensionManager::WriteListenerProperties>("WriteListenerProperties", kStatic).Params({"plugin", "typeName"});
    d.Method<&AudioExtensionManager::PrepareForPlay>("PrepareForPlay", kStatic).Params({"plugin"});
    d.Method<&AudioExtensionManager::AddToUpdateList>("AddToUpdateList", kStatic).Params({"plugin"});
    d.Method<&AudioExtensionManager::RemoveFromUpdateList>("RemoveFromUpdateList", kStatic).Params({"plugin"});
    d.Method<&AudioExtensionManager::UpdatePlugins>("UpdatePlugins", kStatic);
}
MANAGED_CLASS_DEFINE(AudioExtensionManager)
} // namespace VeltoEngine
