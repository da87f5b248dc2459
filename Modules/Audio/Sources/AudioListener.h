#pragma once

#include <cstdint>
#include <vector>

#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioBehaviour.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// The component that gives the kit its ears: each update it reports its
// game object's position, velocity and orientation as kit listener 0 and
// keeps the world-to-local matrix sources read. No fields of its own are
// stored.
//
// Threads: main thread.
class AudioListener : public AudioBehaviour, public AudioListenerLink
{
    VELTO_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 81;

    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;
    // A script filter added to the listener's game object joins the mix at
    // once ("OnDidAddComponent").
    static void InitializeClass();

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    // Reads the transform and hands the kit the listener's attributes.
    void DoUpdate();
    // The script filters of the listener's game object, in "FX_IgnoreVol".
    void ApplyFilters();
    void ReleaseFilters();

    Matrix4x4f GetWorldToLocalMatrix() const override { return m_WorldToLocal; }
    Vector3f GetPosition() const override { return m_LastPosition; }
    Vector3f GetVelocity() const override { return m_Velocity; }
    int32_t GetUpdateModeInEffect() const { return m_UpdateMode; }
    // The unit up and forward directions of the last update (zero for a
    // degenerate axis).
    const Vector3f& GetUp() const { return m_Up; }
    const Vector3f& GetForward() const { return m_Forward; }

    // Extension properties.
    int GetNumExtensionProperties() const { return static_cast<int>(m_ExtensionProperties.size()); }
    int32_t ReadExtensionName(int index) const;
    int32_t ReadExtensionPropertyName(int index) const;
    float ReadExtensionPropertyValue(int index) const;
    void ClearExtensionProperties(int32_t extensionName);
    void AppendExtensionProperty(const AudioExtensionProperty& property) { m_ExtensionProperties.push_back(property); }
    dynamic_array<AudioExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }

private:
    Vector3f m_LastPosition = Vector3f::zero;
    Vector3f m_Velocity = Vector3f::zero;
    int32_t m_UpdateMode = 0;
    Matrix4x4f m_WorldToLocal = Matrix4x4f::identity;
    Vector3f m_Up = Vector3f::zero;
    Vector3f m_Forward = Vector3f::zero;
    dynamic_array<AudioExtensionProperty> m_ExtensionProperties{kMemDynamicArray};
};

void RegisterClass_AudioListener(const char* moduleName);

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
