/*
 * Wraps engine handles in three small structs, so that a clip playable, a mixer playable and an
 * output are distinct types although each holds nothing but one handle.
 */
#pragma once

#include "ScriptingApi/Core/Playables.h"

// The audio module's playables and output: values over a handle, equal when
// their handles are.
namespace VeltoEngine::Audio
{
struct AudioClipPlayable
{
    MANAGED_STRUCT(AudioClipPlayable)

    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AudioClipPlayable other) const { return Playables::PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }

    Playables::PlayableHandle m_Handle{};
};

struct AudioMixerPlayable
{
    MANAGED_STRUCT(AudioMixerPlayable)

    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AudioMixerPlayable other) const { return Playables::PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }

    Playables::PlayableHandle m_Handle{};
};

struct AudioPlayableOutput
{
    MANAGED_STRUCT(AudioPlayableOutput)

    Playables::PlayableOutputHandle GetHandle() const { return m_Handle; }

    // An output's handle has its own type, PlayableOutputHandle, not the PlayableHandle that the
    // two structs above share.
    Playables::PlayableOutputHandle m_Handle{};
};
} // namespace VeltoEngine::Audio
