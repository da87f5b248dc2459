/*
 * Follows the game object's transform and turns it into listener attributes for the audio manager.
 * Joining the manager seeds the last position and runs a first update; after that either the frame
 * or the fixed step drives DoUpdate, depending on the update mode. Each update measures velocity
 * against the position the previous one left behind.
 */
#include "Modules/Audio/Sources/AudioListener.h"

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AudioListener, AudioListener::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioListener)

namespace
{
// The direction scaled to length 1, or zero when it has next to none (a
// transform of zero scale).
Vector3f UnitOrZero(const Vector3f& direction)
{
    // The cut-off avoids dividing by a length of zero or nearly so: (0, 3, 4) has length 5 and
    // gives (0, 0.6, 0.8), while (0, 0, 0) stays zero instead of turning into NaN.
    const float length = Magnitude(direction);
    return length > 0.00001f ? direction / length : Vector3f::zero;
}
} // namespace

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

AudioListener::~AudioListener() = default;

void AudioListener::Reset()
{
    AudioBehaviour::Reset();
    m_ExtensionProperties.clear_dealloc();
}

void AudioListener::AddToManager()
{
    // The first velocity is measured from here: 0.
    if (Transform* transform = GetTransformPtr())
        m_LastPosition = transform->GetPosition();
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // The listener is registered before its first update, which runs at once so that its
    // attributes are reported without waiting for the next step.
    manager->AddListener(*this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveListener(*this);
    else
        node.RemoveFromList();
}

void AudioListener::Update()
{
    // 0 means not decided yet. Whichever step comes first decides, and later calls reuse the
    // answer without searching for a rigid body again.
    if (m_UpdateMode == 0)
        m_UpdateMode = GetAudioUpdateMode(*this);
    if (m_UpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = GetAudioUpdateMode(*this);
    // Modes 1 and 2 exclude each other, so a movement is not measured by both steps.
    if (m_UpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManager();
    // Displacement times the inverse step: a move of 0.5 with an inverse delta time of 50 gives 25
    // units per second. It has to be computed before m_LastPosition is overwritten below.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f up = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    if (AudioManager* manager = GetAudioManager())
        manager->UpdateListenerAttributes(position, m_Velocity, up, forward);
    m_LastPosition = position;
    m_Up = up;
    m_Forward = forward;
}

int32_t AudioListener::ReadExtensionName(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[static_cast<size_t>(index)].extensionName : 0;
}

int32_t AudioListener::ReadExtensionPropertyName(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[static_cast<size_t>(index)].propertyName : 0;
}

float AudioListener::ReadExtensionPropertyValue(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[static_cast<size_t>(index)].value : 0.0f;
}

void AudioListener::ClearExtensionProperties(int32_t extensionName)
{
    // Going down from the end, the entry moved into slot i has already been checked and kept, so
    // no slot needs a second look. An empty list ends the loop before i is used.
    for (size_t i = m_ExtensionProperties.size(); i-- > 0;)
        if (m_ExtensionProperties[i].extensionName == extensionName)
        {
            m_ExtensionProperties[i] = m_ExtensionProperties.back();
            m_ExtensionProperties.pop_back();
        }
}
