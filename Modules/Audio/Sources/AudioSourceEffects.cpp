// The source's effect routing: its dry and wet channel groups under its
// output, the script filters of its game object in the wet group, the
// spatializer before or after them; the listener's filters in
// "FX_IgnoreVol".

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Mixer/AudioMixer.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"

namespace
{
constexpr const char* kRoutingPath = "./Modules/Audio/Public/AudioSource";

constexpr const char* kSpatializerNotFound =
    "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, but the associated "
    "plugin was not found or initialized properly. Please make sure that the selected spatializer is compatible with the target.";
constexpr const char* kNoAmbisonicDecoder = "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created "
                                            "successfully. Make sure an ambisonic decoder is selected in the audio settings.";

constexpr const char* kSpatializerNotCreated = "Audio source failed to initialize audio spatializer. Please check that the project audio settings "
                                               "and make sure that the selected spatializer is compatible with the target.";

void Check(audiokit::Result result, int line, const char* text)
{
    // A failure is only reported and the caller carries on, so callers must cope with handles that
    // stayed null. The line is passed in so the report names the call site, not this helper.
    if (result != audiokit::kOk)
        ReportKitError(kRoutingPath, line, text, result);
}

// The units of the game object's script filters, in component order.
bool FilterDSPsOf(const Component& component, std::vector<audiokit::DSP*>& out, bool create)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    // Units are appended without clearing the vector first, so the result tells whether it holds
    // anything at all, not just whether this call found something.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& other = gameObject->GetComponentAtIndex(i);
        if (!other.IsDerivedFrom<MonoBehaviour>())
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(other);
        // With create false, filters that were never built are skipped; the release paths use this
        // so they don't build a unit just to detach it.
        void* dsp = create ? behaviour.GetOrCreateAudioFilter() : behaviour.GetAudioFilter();
        if (dsp != nullptr)
            out.push_back(static_cast<audiokit::DSP*>(dsp));
    }
    return !out.empty();
}


void SourceOnDidAddComponent(void*, Object& receiver, int32_t, MessageData&)
{
    // The cast relies on the registration in AudioSource::InitializeClass, which binds this
    // callback to the AudioSource type.
    static_cast<AudioSource&>(receiver).ApplyFilters();
}

void ListenerOnDidAddComponent(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<AudioListener&>(receiver).ApplyFilters();
}
} // namespace

void AudioSource::InitializeClass()
{
    // A newly added component may be a script with an audio filter, so each addition makes the
    // source rebuild its chain. The listener registers the same message for its own chain.
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioSource>(), kOnDidAddComponent, &SourceOnDidAddComponent, TypeOf<Component>());
}

void AudioListener::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioListener>(), kOnDidAddComponent, &ListenerOnDidAddComponent,
                                                TypeOf<Component>());
}

// Rebuilds the listener's chain in the shared effects group from its game object's scripts.
// Without a manager or group it returns before any filter is created.
void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManager();
    audiokit::ChannelGroup* group = manager != nullptr ? manager->GetChannelGroup_FX_IgnoreVolume() : nullptr;
    if (group == nullptr)
        return;
    std::vector<audiokit::DSP*> filters;
    FilterDSPsOf(*this, filters, true);
    for (audiokit::DSP* dsp : filters)
    {
        // Detached first, so a filter that is already connected isn't inserted twice, and adding
        // them again in turn makes the chain follow the current component order.
        Check(dsp->Remove(), __LINE__, "dsp->remove()");
        Check(group->AddDSP(dsp), __LINE__, "m_ChannelGroup_FX_IgnoreVolume->addDSP(dsp, 0)");
    }
}

// Only detaches the filters; the units themselves are not released here.
void AudioListener::ReleaseFilters()
{
    std::vector<audiokit::DSP*> filters;
    FilterDSPsOf(*this, filters, false);
    for (audiokit::DSP* dsp : filters)
        Check(dsp->Remove(), __LINE__, "dsp->remove()");
}

void AudioSource::SetSpatialize(bool spatialize)
{
    if (m_Spatialize == spatialize)
        return;
    m_Spatialize = spatialize;
    // The groups are set up again only when the spatializer's presence disagrees with the new
    // setting. Turning the option off for a source that never got a spatializer just stores the
    // flag.
    if (spatialize != (m_SpatializerDSP != nullptr))
        InitializeGroups();
}

bool AudioSource::GetFilterDSPs(std::vector<audiokit::DSP*>& out, bool create) const
{
    return FilterDSPsOf(*this, out, create);
}

// Creates whatever is still missing, brings the spatializer in line with m_Spatialize, then
// connects everything through SetupGroups. Repeated calls reuse the existing groups and DSP. The
// returned dry group may be null, if there is no system or creation failed.
audiokit::ChannelGroup* AudioSource::CreateEffectGroups()
{
    AudioManager* manager = GetAudioManager();
    audiokit::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return m_DryGroup;
    if (m_DryGroup == nullptr)
        Check(system->CreateChannelGroup("ASrcDryGroup", &m_DryGroup), __LINE__, "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_WetGroup == nullptr)
        Check(system->CreateChannelGroup("ASrcWetGroup", &m_WetGroup), __LINE__, "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    if (!m_Spatialize)
    {
        // The data pointer was filled in by CreateInstance along with the DSP, so it is dropped
        // together with it.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
        {
            m_SpatializerDSP->Release();
            m_SpatializerDSP = nullptr;
        }
    }
    else if (m_SpatializerDSP == nullptr && !manager->GetSpatializerPlugin().empty())
    {
        if (AudioPluginDefinitionHandle* definition = manager->GetSpatializerDefinition())
        {
            m_SpatializerDSP = definition->CreateInstance(system, nullptr, nullptr, nullptr, &m_SpatializerData);
            // Connects the new DSP at once, since SetupGroups returns before its own ApplyFilters
            // call when it finds no output.
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
                EmitLog(kSpatializerNotCreated, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        }
        else
            EmitLog(kSpatializerNotFound, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
    }
    SetupGroups();
    // A mixer this source plays into, and every mixer it feeds, wake up.
    if (AudioMixer* mixer = GetAudioMixerGroupResolver().Resolve(m_OutputAudioMixerGroup).mixer)
        mixer->Resume();
    return m_DryGroup;
}

// Connects the groups as dry into wet into output, so the sound passes the filters in the wet
// group. With m_BypassEffects the dry group goes straight to the output and skips them. Nothing
// happens until both groups exist.
void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManager();
    if (m_DryGroup == nullptr || m_WetGroup == nullptr || manager == nullptr)
        return;
    audiokit::ChannelGroup* output = nullptr;
    const AudioMixerGroupRef mixerGroup = GetAudioMixerGroupResolver().Resolve(m_OutputAudioMixerGroup);
    if (mixerGroup.mixer != nullptr)
        output = mixerGroup.mixer->GetGroupChannelGroup(mixerGroup.guid);
    // The mixer group takes precedence. m_BypassListenerEffects matters only when no mixer group
    // gives an output, and then picks the group without the listener's effects.
    if (output == nullptr)
        output = m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume() : manager->GetChannelGroup_FX_UseVolume();
    if (output == nullptr)
        return;
    audiokit::ChannelGroup* parent = nullptr;
    Check(m_DryGroup->GetParentGroup(&parent), __LINE__, "m_dryGroup->getParentGroup(&parentGroup)");
    if (m_BypassEffects)
    {
        // Groups are moved only when their parent differs, so calling this again with unchanged
        // settings leaves the connections alone.
        if (parent != output)
            Check(output->AddGroup(m_DryGroup), __LINE__, "newParentGroup->addGroup(m_dryGroup)");
    }
    else if (parent != m_WetGroup)
        Check(m_WetGroup->AddGroup(m_DryGroup), __LINE__, "m_wetGroup->addGroup(m_dryGroup)");
    // Cleared so that a failed query can't leave the dry group's parent here and be mistaken for
    // the wet group's.
    parent = nullptr;
    Check(m_WetGroup->GetParentGroup(&parent), __LINE__, "m_wetGroup->getParentGroup(&parentGroup)");
    if (parent != output)
        Check(output->AddGroup(m_WetGroup), __LINE__, "newParentGroup->addGroup(m_wetGroup)");
    // The bypass setting also decides which group holds the spatializer, so the filters are placed
    // again after the groups are connected.
    ApplyFilters();
}

// Rebuilds the DSP chain from scratch: script filters into the wet group in component order, then
// the spatializer, then its active state. Called after a component is added and whenever the
// groups are connected.
void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<audiokit::DSP*> filters;
    GetFilterDSPs(filters, true);
    // The filter of m_CustomFilterSource is left where it is, because Remove would cut it from its
    // present connection.
    audiokit::DSP* playedFilter = m_CustomFilterSource != nullptr ? m_CustomFilterSource->GetExistingDSP() : nullptr;
    for (audiokit::DSP* dsp : filters)
    {
        if (dsp == playedFilter)
            continue;
        Check(dsp->Remove(), __LINE__, "dsp->remove()");
        Check(m_WetGroup->AddDSP(dsp), __LINE__, "m_wetGroup->addDSP(dsp, 0)");
    }
    if (m_SpatializerDSP != nullptr)
    {
        Check(m_SpatializerDSP->Remove(), __LINE__, "m_SpatializerDSP->remove()");
        // The dry group feeds the wet one, so a spatializer there runs before the script filters.
        // When effects are bypassed the dry signal no longer passes through the wet group, so the
        // spatializer must sit in the dry group to be heard, whatever m_SpatializePostEffects
        // says.
        if (m_BypassEffects || !m_SpatializePostEffects)
            Check(m_DryGroup->AddDSP(m_SpatializerDSP), __LINE__, "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
        else
            Check(m_WetGroup->AddDSP(m_SpatializerDSP), __LINE__, "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
    }
    // UpdatePlayingChannels sets the state only when it changes, so a newly created spatializer
    // has to receive the current one here.
    SetSpatializerActive(!m_SpatializerInactive);
}

void AudioSource::SetSpatializerActive(bool active)
{
    if (m_SpatializerDSP != nullptr)
        Check(m_SpatializerDSP->SetActive(active), __LINE__, "m_SpatializerDSP->setActive(active)");
}

// Prepares the source's decoder data and attaches a decoder to the channel if it has no plug-in
// DSP yet. The data outlives single channels, so parameter values carry over to the next decoder.
void AudioSource::InitializeAmbisonicDecoder(const SoundChannel& handle)
{
    if (m_AmbisonicData == nullptr)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemAudio, sizeof(AmbisonicData), alignof(AmbisonicData));
        // Built in place in aligned memory, so ReleaseAmbisonicData has to call the destructor
        // itself before freeing with the same memory label.
        m_AmbisonicData = new (memory) AmbisonicData{Matrix4x4f::identity, Matrix4x4f::identity, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, 0, 1.0f,
                                                     dynamic_array<float>(kMemDynamicArray)};
    }
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    if (AudioPluginDefinitionHandle* decoder = manager->GetAmbisonicDecoderDefinition(AudioPluginRegistry::kAmbisonicDecoder))
    {
        const size_t count = decoder->GetDefinition().parameterCount;
        // Infinity marks a parameter that has no value yet. A changed count discards the stored
        // values; an equal count keeps them.
        if (m_AmbisonicData->parameters.size() != count)
        {
            m_AmbisonicData->parameters.clear();
            m_AmbisonicData->parameters.resize_initialized(count, std::numeric_limits<float>::infinity());
        }
    }
    SoundChannelInstance* channel = handle.GetInstance();
    if (channel == nullptr || channel->m_PluginDSP != nullptr)
        return;
    channel->AttachPluginDSP(AudioPluginRegistry::kAmbisonicDecoder, m_AmbisonicData);
    audiokit::DSP* decoder = channel->m_PluginDSP;
    if (decoder == nullptr)
    {
        EmitLog(kNoAmbisonicDecoder, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        return;
    }
    // Values set before go to the new decoder; the others are read from it.
    dynamic_array<float>& parameters = m_AmbisonicData->parameters;
    // With stored values of infinity and 0.3, parameter 0 is read from the decoder and parameter 1
    // is written to it. A failed read leaves the infinity mark, so the next decoder is asked
    // again.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const int index = static_cast<int>(i);
        if (parameters[i] != std::numeric_limits<float>::infinity())
            decoder->SetParameter(index, parameters[i]);
        else if (float value = 0.0f; decoder->GetParameter(index, &value, nullptr, 0) == audiokit::kOk)
            parameters[i] = value;
    }
}

// Hands the matrices and channel count to the decoder data, so it must follow UpdateCache. Blend,
// spread, pan and volume are written in ApplyCacheToChannel instead.
void AudioSource::UpdateAmbisonicData()
{
    if (m_AmbisonicData == nullptr)
        return;
    m_AmbisonicData->sourceMatrix = m_Cache.sourceMatrix;
    m_AmbisonicData->listenerMatrix = m_Cache.listenerMatrix;
    m_AmbisonicData->speakerChannels = m_Cache.speakerChannels;
}

void AudioSource::ReleaseAmbisonicData()
{
    if (m_AmbisonicData == nullptr)
        return;
    m_AmbisonicData->~AmbisonicData();
    VELTO_FREE(kMemAudio, m_AmbisonicData);
    // Cleared so that a second call does nothing and the next InitializeAmbisonicDecoder allocates
    // afresh.
    m_AmbisonicData = nullptr;
}

// Releases what the source itself created: the spatializer, the decoder data and both groups. Each
// pointer is cleared even if the release reports an error, so CreateEffectGroups can build
// everything anew. The script filters are not released here.
void AudioSource::ReleaseEffectGroups()
{
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
    {
        m_SpatializerDSP->Release();
        m_SpatializerDSP = nullptr;
    }
    ReleaseAmbisonicData();
    if (m_DryGroup != nullptr)
    {
        Check(m_DryGroup->Release(), __LINE__, "m_dryGroup->release()");
        m_DryGroup = nullptr;
    }
    if (m_WetGroup != nullptr)
    {
        Check(m_WetGroup->Release(), __LINE__, "m_wetGroup->release()");
        m_WetGroup = nullptr;
    }
}

void AudioSource::ReleaseIdleFilterDSPs(bool force)
{
    // The source's own channel always blocks this. Provider channels block it too, unless force is
    // set.
    if (!m_Channel.IsNull() || (!force && !m_ProviderChannels.empty()))
        return;
    std::vector<audiokit::DSP*> filters;
    GetFilterDSPs(filters, false);
    // The filters are only disconnected, so a later ApplyFilters can put the same units back.
    for (audiokit::DSP* dsp : filters)
        Check(dsp->Remove(), __LINE__, "dsp->remove()");
    scheduleNode.RemoveFromList();
}
