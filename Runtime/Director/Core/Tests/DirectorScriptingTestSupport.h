#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Object.h"

// The managed runtime as the director's tests use it: started once with the
// test assemblies loaded, the bridge's GC handles installed, and lookups by
// assembly answered from the loaded images.
//   "DirectorTests.dll": Game.Walker and the test behaviours below;
//   "VeltoEngine.CoreModule.dll": stand-ins for VeltoEngine.Playables'
//     PlayableBehaviour (the ten empty methods), Playable (the handle value)
//     and FrameData, which the core class record finds there.
namespace directortest
{
inline constexpr const char* kTestAssembly = "DirectorTests.dll";
inline constexpr const char* kCoreModule = "VeltoEngine.CoreModule.dll";

class Walker : public managed::Object
{
    MANAGED_CLASS(Walker, managed::Object)
};

// The managed Playable: the handle a callback receives.
struct PlayableValue
{
    MANAGED_STRUCT(PlayableValue)
    uint64_t node;
    uint32_t version;
};

// The managed FrameData, field for field.
struct FrameDataValue
{
    MANAGED_STRUCT(FrameDataValue)
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    uint32_t flags;
    uint64_t outputNode;
    uint32_t outputVersion;
};

class PlayableBehaviourStandIn : public managed::Object
{
    MANAGED_CLASS(PlayableBehaviourStandIn, managed::Object)
public:
    virtual void PrepareData(PlayableValue, FrameDataValue) {}
    virtual void PrepareFrame(PlayableValue, FrameDataValue) {}
    virtual void ProcessFrame(PlayableValue, FrameDataValue, managed::Object*) {}
    virtual void OnPlayableCreate(PlayableValue) {}
    virtual void OnPlayableDestroy(PlayableValue) {}
    virtual void OnBehaviourDelay(PlayableValue, FrameDataValue) {}
    virtual void OnBehaviourPlay(PlayableValue, FrameDataValue) {}
    virtual void OnBehaviourPause(PlayableValue, FrameDataValue) {}
    virtual void OnGraphStart(PlayableValue) {}
    virtual void OnGraphStop(PlayableValue) {}
};

// What the test behaviours' methods were called with, in order.
struct BehaviourCall
{
    std::string method;
    PlayableValue playable;
    FrameDataValue frame;
};
std::vector<BehaviourCall>& BehaviourCalls();
std::vector<std::string> BehaviourCallNames();

// Overrides only ProcessFrame.
class ProcessOnlyBehaviour : public PlayableBehaviourStandIn
{
    MANAGED_CLASS(ProcessOnlyBehaviour, PlayableBehaviourStandIn)
public:
    void ProcessFrame(PlayableValue playable, FrameDataValue frame, managed::Object*) override;
};

// Overrides none of the ten.
class SilentBehaviour : public PlayableBehaviourStandIn
{
    MANAGED_CLASS(SilentBehaviour, PlayableBehaviourStandIn)
};

// Overrides PrepareFrame; the class below inherits it, and the special-name
// class below that starts its lookup at its parent.
class PreparingBehaviour : public PlayableBehaviourStandIn
{
    MANAGED_CLASS(PreparingBehaviour, PlayableBehaviourStandIn)
public:
    void PrepareFrame(PlayableValue playable, FrameDataValue frame) override;
};
class InheritingBehaviour : public PreparingBehaviour
{
    MANAGED_CLASS(InheritingBehaviour, PreparingBehaviour)
};
class SpecialNameBehaviour : public PreparingBehaviour
{
    MANAGED_CLASS(SpecialNameBehaviour, PreparingBehaviour)
public:
    void OnGraphStart(PlayableValue playable) override;
};

// Overrides every method the graph calls, and logs each.
class RecordingBehaviour : public PlayableBehaviourStandIn
{
    MANAGED_CLASS(RecordingBehaviour, PlayableBehaviourStandIn)
public:
    void PrepareData(PlayableValue playable, FrameDataValue frame) override;
    void PrepareFrame(PlayableValue playable, FrameDataValue frame) override;
    void OnPlayableDestroy(PlayableValue playable) override;
    void OnBehaviourDelay(PlayableValue playable, FrameDataValue frame) override;
    void OnBehaviourPlay(PlayableValue playable, FrameDataValue frame) override;
    void OnBehaviourPause(PlayableValue playable, FrameDataValue frame) override;
    void OnGraphStart(PlayableValue playable) override;
    void OnGraphStop(PlayableValue playable) override;
};

// Throws from OnGraphStart and PrepareFrame; logs OnBehaviourPlay.
class ThrowingBehaviour : public PlayableBehaviourStandIn
{
    MANAGED_CLASS(ThrowingBehaviour, PlayableBehaviourStandIn)
public:
    void OnGraphStart(PlayableValue playable) override;
    void PrepareFrame(PlayableValue playable, FrameDataValue frame) override;
    void OnBehaviourPlay(PlayableValue playable, FrameDataValue frame) override;
};

// A PrepareFrame that wants one argument more than a callback passes.
class GreedyBehaviour : public PlayableBehaviourStandIn
{
    MANAGED_CLASS(GreedyBehaviour, PlayableBehaviourStandIn)
public:
    void PrepareFrameWithExtra(PlayableValue playable, FrameDataValue frame, int32_t extra);
};

void EnsureDirectorScriptingEnvironment();

class DirectorScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureDirectorScriptingEnvironment();
        BehaviourCalls().clear();
    }
};
} // namespace directortest
