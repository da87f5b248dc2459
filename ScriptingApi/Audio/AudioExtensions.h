#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/PropertyName.h"
#include "ScriptingApi/Core/ScriptableObject.h"

// The managed extensions of sources and listeners: a spatializer or an
// ambisonic decoder written in managed code, made for a source when it plays
// and the project's plug-in name matches a registered definition, and kept
// up to date by the manager once per audio update. A source's extension
// receives the extension properties the engine stored for it under its
// type's name.
namespace VeltoEngine
{
class AudioSourcePlugin : public ScriptableObject
{
    MANAGED_CLASS(AudioSourcePlugin, ScriptableObject)

public:
    void Construct();

    virtual float ReadProperty(PropertyName propertyName)
    {
        (void)propertyName;
        return 0.0f;
    }
    virtual void WriteProperty(PropertyName propertyName, float propertyValue)
    {
        (void)propertyName;
        (void)propertyValue;
    }
    virtual void Play() {}
    virtual void Stop() {}
    virtual void UpdatePlugin() {}
    // Stops it, takes it off the update list and out of its source.
    void DisposePlugin();

    managed::Ref<AudioSource> audioSource;
    // In the manager's update list; -1 when not listed.
    int32_t updateIndex = -1;
};

class AudioListenerPlugin : public ScriptableObject
{
    MANAGED_CLASS(AudioListenerPlugin, ScriptableObject)

public:
    virtual float ReadProperty(PropertyName propertyName)
    {
        (void)propertyName;
        return 0.0f;
    }
    virtual void WriteProperty(PropertyName propertyName, float propertyValue)
    {
        (void)propertyName;
        (void)propertyValue;
    }
    virtual void UpdatePlugin() {}

    managed::Ref<AudioListener> audioListener;
};

// Where an extension's class is: its module, namespace and name, the type
// found on first ask (null when none).
class AudioPluginDefinition final : public managed::Object
{
    MANAGED_CLASS(AudioPluginDefinition, managed::Object)

public:
    void Construct(managed::String* pluginModuleName, managed::String* pluginNamespace, managed::String* pluginTypeName);
    managed::Ref<managed::Type> GetPluginType();

    managed::Ref<managed::String> pluginModuleName;
    managed::Ref<managed::String> pluginNamespace;
    managed::Ref<managed::String> pluginTypeName;
    managed::Ref<managed::Type> pluginType;
};

// A plug-in name paired with the extension class made for it.
class AudioSpatializerDefinition final : public managed::Object
{
    MANAGED_CLASS(AudioSpatializerDefinition, managed::Object)

public:
    void Construct(PropertyName name, AudioPluginDefinition* definition);

    PropertyName pluginName;
    managed::Ref<AudioPluginDefinition> definition;
};

class AudioAmbisonicDecoderDefinition final : public managed::Object
{
    MANAGED_CLASS(AudioAmbisonicDecoderDefinition, managed::Object)

public:
    void Construct(PropertyName name, AudioPluginDefinition* definition);

    PropertyName pluginName;
    managed::Ref<AudioPluginDefinition> definition;
};

class AudioExtensionManager final : public managed::Object
{
    MANAGED_CLASS(AudioExtensionManager, managed::Object)

public:
    template <class T> using List = managed::Collections::Generic::List<managed::Ref<T>>;

    // The active listener's object, or null.
    static managed::Ref<VeltoEngine::Object> GetAudioListener();
    // No definition is built in: code that adds extensions registers them.
    static void RegisterDefaultDefinitions();

    static managed::Ref<AudioSourcePlugin> AttachSourceSpatializer(AudioSource* source);
    static managed::Ref<AudioSourcePlugin> AttachAmbisonicDecoder(AudioSource* source);
    static managed::Ref<AudioListenerPlugin> AttachListenerSpatializer(AudioListener* listener);
    static void WriteSourceProperties(AudioSourcePlugin* plugin, managed::String* typeName);
    static void WriteListenerProperties(AudioListenerPlugin* plugin, managed::String* typeName);
    static void PrepareForPlay(AudioSourcePlugin* plugin);
    static void AddToUpdateList(AudioSourcePlugin* plugin);
    static void RemoveFromUpdateList(AudioSourcePlugin* plugin);
    // Once per audio update: the listener's plug-in, every listed plug-in,
    // then count / 8 + 1 of them checked for a source that stopped.
    static void UpdatePlugins();

    // The registered definitions and the update list, for code that adds
    // extensions (and tests).
    static List<AudioSpatializerDefinition>* GetSourceSpatializerDefinitions();
    static List<AudioSpatializerDefinition>* GetListenerSpatializerDefinitions();
    static List<AudioAmbisonicDecoderDefinition>* GetSourceAmbisonicDecoderDefinitions();
    static List<AudioSourcePlugin>* GetPluginsToUpdate();
    static int32_t GetNextStopIndex();

private:
    AudioExtensionManager() = default;
};

class AudioExtensionManagerStatics final : public managed::Object
{
    MANAGED_CLASS(AudioExtensionManagerStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<AudioExtensionManager::List<AudioSpatializerDefinition>> listenerSpatializerDefinitions;
    managed::Ref<AudioExtensionManager::List<AudioSpatializerDefinition>> sourceSpatializerDefinitions;
    managed::Ref<AudioExtensionManager::List<AudioAmbisonicDecoderDefinition>> sourceAmbisonicDecoderDefinitions;
    managed::Ref<AudioExtensionManager::List<AudioSourcePlugin>> pluginsToUpdate;
    int32_t nextStopIndex = 0;
    bool defaultDefinitionsRegistered = false;
    PropertyName sourceSpatializerPropertiesName;
    PropertyName listenerSpatializerPropertiesName;
};
} // namespace VeltoEngine
