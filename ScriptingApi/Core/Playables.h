#pragma once

#include "Host/ManagedRuntime/Object.h"

// The script base of playable behaviours. The engine looks a behaviour
// class's methods up by name, from the class up to, not including, this one,
// and calls them with the playable's handle, its frame record and the player
// data; the methods here do nothing and are never called themselves. Their
// parameters (Playable, FrameData) come with the managed playables.
namespace VeltoEngine::Playables
{
class PlayableBehaviour : public managed::Object
{
    MANAGED_CLASS(PlayableBehaviour, managed::Object)

public:
    virtual void PrepareData() {}
    virtual void PrepareFrame() {}
    virtual void ProcessFrame() {}
    virtual void OnPlayableCreate() {}
    virtual void OnPlayableDestroy() {}
    virtual void OnBehaviourDelay() {}
    virtual void OnBehaviourPlay() {}
    virtual void OnBehaviourPause() {}
    virtual void OnGraphStart() {}
    virtual void OnGraphStop() {}
};
} // namespace VeltoEngine::Playables
