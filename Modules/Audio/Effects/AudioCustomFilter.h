#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

namespace audiokit
{
class DSP;
}
class AudioListener;
class AudioSource;
class MonoBehaviour;

// A script behaviour's audio filter: a kit DSP unit whose read copies each
// block into the manager's filter array, calls the behaviour's
// "OnAudioFilterRead" with the array and the channel count and copies the
// result back. The unit's user data holds the filter and a mutex; the
// filter leaves it under that mutex when it releases its unit, so a read
// that is running finishes first and later reads find no filter.
//
// Threads: main thread, except the unit's read and release callbacks (the
// kit's mixer thread). Lock order: the user data's mutex, then the script
// buffers' filter lock.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit when there is none (none with audio disabled); a new
    // unit starts bypassed.
    void CreateDSP();
    // The unit, made first when there is none.
    audiokit::DSP* GetDSP();
    audiokit::DSP* GetExistingDSP() const { return m_DSP; }
    // Releases the unit: a source playing it stops, then reads find no filter.
    void Cleanup();

    // The filter a filter's unit belongs to (null when the filter let it
    // go); only for units made by filters.
    static AudioCustomFilter* FromDSP(audiokit::DSP* dsp);

    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool GetSavedBypassState() const { return m_SavedBypassState; }
    void SetSavedBypassState(bool bypass) { m_SavedBypassState = bypass; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioListener* GetOwningListener() const { return m_OwningListener; }
    void SetOwningListener(AudioListener* listener) { m_OwningListener = listener; }

private:
    audiokit::DSP* m_DSP = nullptr;
    ScriptingDomain m_Domain = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    bool m_SavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_OwningListener = nullptr;
};

// The script component's four filter slots, filled by the module's start-up.
void InstallAudioFilterSlots();
