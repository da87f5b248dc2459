/*
 * Replaces the animation module with a recorder, so a test can read what a character driver asked
 * for without a real animator. Setters store the latest value by name, and most also append to one
 * ordered call list; getters answer from the stored values or from fields the test sets
 * beforehand.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/String.h"

// The animation module's place for the demo characters' tests.
namespace posingtest
{
// The animation module's place: every parameter, speed and clip call
// recorded; the current state is the grounded one when asked so; a fixed
// root motion.
class RecordingAnimation final : public Posing::FigureAnimation
{
public:
    // The flag for children is ignored: the double must sit on the very object that is asked.
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool) override
    {
        return where->GetComponent<TestAnimator>();
    }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component* where, bool) override
    {
        return where->GetComponent<TestLegacyAnimation>();
    }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }

    // Reading a name that was not set yields 0 and also creates its entry, so a later count of
    // that name gives 1. The read is not logged as a call.
    float GetFloat(VeltoEngine::Behaviour*, managed::String* name) override { return floats[Text(name)]; }
    void SetFloat(VeltoEngine::Behaviour*, managed::String* name, float value) override
    {
        floats[Text(name)] = value;
        calls.push_back("float " + Text(name));
    }
    void SetBool(VeltoEngine::Behaviour*, managed::String* name, bool value) override
    {
        bools[Text(name)] = value;
        calls.push_back("bool " + Text(name));
    }
    void SetSpeed(VeltoEngine::Behaviour*, float value) override
    {
        speed = value;
        calls.push_back("speed");
    }
    // Not added to the call list, so clip speeds set during a driver's Start leave that list
    // empty.
    void SetLegacyStateSpeed(VeltoEngine::Behaviour*, managed::String* clip, float value) override { clipSpeeds[Text(clip)] = value; }
    // The fixed 0.3 gives this entry the same form as those of CrossFadeOver.
    void CrossFade(VeltoEngine::Behaviour*, managed::String* clip) override { calls.push_back("fade " + Text(clip) + " 0.3"); }
    void CrossFadeOver(VeltoEngine::Behaviour*, managed::String* clip, float seconds) override
    {
        // Three characters keep one decimal: 0.1 prints as 0.100000 and is logged as 0.1.
        calls.push_back("fade " + Text(clip) + " " + std::to_string(seconds).substr(0, 3));
    }
    StateInfo GetCurrentState(VeltoEngine::Behaviour*, int32_t, managed::String* name) override
    {
        StateInfo info;
        // A null name never matches. A test puts the figure in the air by changing groundedState
        // to another name.
        info.isNamedState = name != nullptr && Text(name) == groundedState;
        return info;
    }
    VeltoEngine::Vector3 GetDeltaPosition(VeltoEngine::Behaviour*) override { return rootMotion; }

    static std::string Text(managed::String* text) { return text != nullptr ? managed::String::ToUTF8(text).c_str() : ""; }

    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, float> clipSpeeds;
    std::vector<std::string> calls;
    float speed = 1.0f;
    std::string groundedState = Posing::KitTexts::kGroundedStateName;
    VeltoEngine::Vector3 rootMotion{0.0f, 0.0f, 0.0f};
};

} // namespace posingtest
