#pragma once

#include "Runtime/Utilities/Seam.h"

// The modules the player tells when it pauses or quits: audio (installed by
// the audio module at player start) and the playable graphs (installed by
// the director module at player start). The null defaults do nothing.
//
// Threads: main thread only.

class IPlayerAudio
{
public:
    virtual ~IPlayerAudio() = default;
    virtual void SetPaused(bool paused) { (void)paused; }
    virtual void OnPlayerQuit() {}
};

class IPlayerPlayables
{
public:
    virtual ~IPlayerPlayables() = default;
    // Sets the pause of every playable graph.
    virtual void SetAllGraphsPaused(bool paused) { (void)paused; }
};

VELTO_SEAM(IPlayerAudio, GetPlayerAudio, "")
VELTO_SEAM(IPlayerPlayables, GetPlayerPlayables, "")
