/*
 * Keeps one kit 3D reverb in step with a zone's position, distances and settings. CreateReverb
 * makes it when needed and then calls ApplyProperties, which gets its values from GetProperties.
 * Without a reverb ApplyProperties does nothing, so earlier changes take effect at the next
 * creation.
 */
#include "Modules/Audio/Sources/ReverbZone.h"

#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

ReverbZone::~ReverbZone()
{
    // Unlinked first, so the manager's list no longer leads to a zone that is being destroyed.
    node.RemoveFromList();
    ReleaseReverb();
}

void ReverbZone::ReleaseReverb()
{
    if (m_Reverb != nullptr)
        m_Reverb->Release();
    // Null makes a second release harmless and tells CreateReverb to make a new reverb.
    m_Reverb = nullptr;
}

void ReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    audiokit::System* system = manager->GetFMODSystem();
    if (m_Reverb == nullptr)
        if (const audiokit::Result result = system->CreateReverb(&m_Reverb); result != audiokit::kOk)
            ErrorString(KitErrorText(result));
    // Also runs for a reverb that already existed, so calling again refreshes its activity.
    if (m_Reverb != nullptr)
        m_Reverb->SetActive(IsWorldPlaying());
    manager->RerouteReverbDSPs();
    ApplyProperties();
    system->Update();
}

void ReverbZone::ApplyProperties()
{
    if (m_Reverb == nullptr)
        return;
    const Vector3f position = m_Transform != nullptr ? m_Transform->GetPosition() : Vector3f::zero;
    const audiokit::Vector at{position.x, position.y, position.z};
    m_Reverb->Set3DAttributes(&at, minDistance, maxDistance);
    const audiokit::ReverbProperties properties = GetProperties();
    m_Reverb->SetProperties(&properties);
}

audiokit::ReverbProperties ReverbZone::GetProperties() const
{
    if (preset >= 0 && preset < audiokit::kReverbPresetCount)
        return audiokit::ReverbPreset(preset);
    // The off preset supplies the fields that the custom settings don't have; the rest are
    // overwritten below.
    audiokit::ReverbProperties properties = audiokit::ReverbPreset(0);
    properties.room = custom.room;
    properties.roomHF = custom.roomHF;
    properties.roomLF = custom.roomLF;
    properties.decayTime = custom.decayTime;
    properties.decayHFRatio = custom.decayHFRatio;
    properties.reflections = custom.reflections;
    properties.reflectionsDelay = custom.reflectionsDelay;
    properties.reverb = custom.reverb;
    properties.reverbDelay = custom.reverbDelay;
    properties.hfReference = custom.hfReference;
    properties.lfReference = custom.lfReference;
    properties.diffusion = custom.diffusion;
    properties.density = custom.density;
    return properties;
}
