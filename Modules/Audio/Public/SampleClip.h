#pragma once

#include <cstdint>

#include "Modules/Audio/Public/sound/StreamedResource.h"
#include "Modules/Audio/Public/sound/WeakPtr.h"
#include "Runtime/Utilities/LinkedList.h"

class SoundHandle;

// The clip as the sound layer sees it: its weak shared data, the object id
// of its messages, what the AAC loop points are taken from, its resource and
// the hooks the sound manager calls. The audio clip asset fills these in;
// the defaults describe a clip with none of that data.
class SampleClip
{
public:
    SampleClip() : m_WeakData(WeakPtr<SampleClip>::CreateSharedData(this)) {}
    virtual ~SampleClip()
    {
        m_ModifiedNode.RemoveFromList();
        WeakPtr<SampleClip>::DetachSharedData(m_WeakData);
    }
    SampleClip(const SampleClip&) = delete;
    SampleClip& operator=(const SampleClip&) = delete;

    WeakPtr<SampleClip>::SharedData* GetWeakSharedData() const { return m_WeakData; }
    ListNode<SampleClip>& GetModifiedClipNode() { return m_ModifiedNode; }

    virtual int32_t GetInstanceID() const { return 0; }
    // "m_CompressionFormat" (7 is AAC), the length in seconds and "m_Frequency".
    virtual int GetCompressionFormat() const { return 0; }
    virtual float GetLengthSeconds() const { return 0.0f; }
    virtual int GetFrequency() const { return 0; }
    virtual const StreamedResource& GetResource() const { return m_NoResource; }
    // Leaving play mode: the clip takes back what scripts changed.
    virtual void RestoreAfterPlayMode() {}
    // Before the scripting domain unloads.
    virtual void OnBeforeDomainUnload() {}
    // A streamed channel of the clip ends: the clip drops its own handle when
    // it refers to that same sound.
    virtual void ReleaseSoundIfSame(const SoundHandle&) {}

private:
    WeakPtr<SampleClip>::SharedData* m_WeakData;
    ListNode<SampleClip> m_ModifiedNode{this};
    StreamedResource m_NoResource;
};
