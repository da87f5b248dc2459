#pragma once

// Whether the world is playing (the simulation runs). The player loop sets it;
// any thread may read it.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// The same flag, under the name the animation system reads it by.
inline bool IsWorldPlayingForward()
{
    return IsWorldPlaying();
}
