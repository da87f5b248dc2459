#pragma once

#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;

// A reverb zone's record and its kit 3D reverb at the zone's position. Its
// owner (the component with the stored settings and the per-frame update)
// puts it on the audio manager's list, which releases every zone's reverb
// when the kit closes and recreates them when it restarts.
//
// Threads: main thread.
class ReverbZone
{
public:
    // Presets 0 to 26 are the kit's (0 is its off preset); any other value
    // selects the custom properties.
    static constexpr int32_t kCustomPreset = 27;

    // Set by the zone's owner from its stored settings.
    struct CustomProperties
    {
        int32_t room = 0;
        int32_t roomHF = 0;
        int32_t roomLF = 0;
        float decayTime = 0.0f;
        float decayHFRatio = 0.0f;
        int32_t reflections = 0;
        float reflectionsDelay = 0.0f;
        int32_t reverb = 0;
        float reverbDelay = 0.0f;
        float hfReference = 0.0f;
        float lfReference = 0.0f;
        float diffusion = 0.0f;
        float density = 0.0f;
    };

    // transform gives the zone's position (the origin without one).
    explicit ReverbZone(Transform* transform = nullptr) : m_Transform(transform) {}
    ~ReverbZone();
    ReverbZone(const ReverbZone&) = delete;
    ReverbZone& operator=(const ReverbZone&) = delete;

    void ReleaseReverb();
    // Makes the kit reverb when there is none, then its activity, the
    // manager's reverb routing and the properties.
    void CreateReverb();
    void ApplyProperties();
    audiokit::ReverbProperties GetProperties() const;

    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    int32_t preset = kCustomPreset;
    CustomProperties custom;

    audiokit::Reverb* GetReverb() const { return m_Reverb; }
    ListNode<ReverbZone> node{this};

private:
    Transform* m_Transform;
    audiokit::Reverb* m_Reverb = nullptr;
};
