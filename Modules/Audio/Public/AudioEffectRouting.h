#pragma once

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/Utilities/Seam.h"

class AudioListener;
class AudioSource;

// What the audio components get from the effect routing: a source's two
// channel groups under its output, its script filters and spatializer; a
// listener's script filters in "FX_IgnoreVol". The null default routes
// nothing: channels play in the kit's master group and no filter moves.
class AudioEffectRouting
{
public:
    virtual ~AudioEffectRouting() = default;
    // Creates and wires what the source is missing; the group its channels
    // join (null: the group they are in).
    virtual audiokit::ChannelGroup* InitializeGroups(AudioSource& source)
    {
        (void)source;
        return nullptr;
    }
    // Places the source's groups under its output.
    virtual void SetupGroups(AudioSource& source) { (void)source; }
    // Rebuilds the source's effect chain.
    virtual void ApplyFilters(AudioSource& source) { (void)source; }
    // Releases the groups and plug-ins of a disabled source.
    virtual void ReleaseGroups(AudioSource& source) { (void)source; }
    // Takes the game object's idle filter units out of their places.
    virtual void ReleaseIdleFilterDSPs(AudioSource& source, bool force)
    {
        (void)source;
        (void)force;
    }
    // Moves the listener's script filters into "FX_IgnoreVol"; releases them.
    virtual void ApplyListenerFilters(AudioListener& listener) { (void)listener; }
    virtual void ReleaseListenerFilters(AudioListener& listener) { (void)listener; }
};
VELTO_SEAM(AudioEffectRouting, GetAudioEffectRouting, "the audio effect routing and script filters")
