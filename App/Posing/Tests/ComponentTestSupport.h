#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Describe.h"

class TimeManager;

// IK components on a virtual clock: frames driven through the behaviour
// managers in player-loop order, and the figure's animation answered by a
// double that finds the test's own animator classes.
namespace posingtest
{
// Stands for the animation module's animator.
class TestAnimator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TestAnimator, VeltoEngine::MonoBehaviour)

public:
    int32_t updateMode = 0;
};

// Stands for the legacy animation.
class TestLegacyAnimation final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TestLegacyAnimation, VeltoEngine::MonoBehaviour)

public:
    bool animatePhysics = false;
};

// Finds the two classes above through the engine's component queries.
class TestFigureAnimation final : public Posing::FigureAnimation
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool includeActiveChildren) override;
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component* where, bool includeActiveChildren) override;
    int32_t GetUpdateMode(VeltoEngine::Behaviour* animator) override;
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour* legacyAnimation) override;
};

// An IK component whose hooks write what they did, with the game time, to
// HookEvents().
class RecordingIkComponent final : public Posing::IkComponentRoot
{
    MANAGED_CLASS(RecordingIkComponent, Posing::IkComponentRoot)

protected:
    void OnSetUpSolver() override;
    void OnSolve() override;
    void OnRestoreBones() override;
};

struct HookEvent
{
    std::string hook;
    float time = 0.0f;
    int frame = 0;
};
std::vector<HookEvent>& HookEvents();
// The hooks alone, in order ("setup", "restore", "solve").
std::vector<std::string> HookNames();

class ComponentTest : public PosingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the player loop: time, Start, the physics steps due (each
    // with its FixedUpdate), Update, LateUpdate.
    void Frame();
    void Frames(int count);
    int FrameNumber() const { return m_Frame; }

    TimeManager* m_Time = nullptr;
    TestFigureAnimation m_Animation;
    Seam<Posing::FigureAnimation>::ScopedOverride m_FigureAnimationSeam;
    int m_Frame = 0;
};
} // namespace posingtest
