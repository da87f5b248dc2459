#include "App/Posing/Components/FigureAnimation.h"

#include "Host/ManagedRuntime/Cast.h"

namespace Posing
{
namespace
{
class NoFigureAnimation final : public FigureAnimation
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component*, bool) override { return nullptr; }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component*, bool) override { return nullptr; }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }
};

NoFigureAnimation s_NoFigureAnimation;
} // namespace

bool FigureAnimation::AddMixingTransform(VeltoEngine::Behaviour*, managed::String*, VeltoEngine::Transform*, bool)
{
    return false;
}

void FigureAnimation::CrossFade(VeltoEngine::Behaviour*, managed::String*) {}

VeltoEngine::Vector3 FigureAnimation::GetDeltaPosition(VeltoEngine::Behaviour*)
{
    return VeltoEngine::Vector3(0.0f, 0.0f, 0.0f);
}

float FigureAnimation::GetFloat(VeltoEngine::Behaviour*, managed::String*)
{
    return 0.0f;
}

void FigureAnimation::SetFloat(VeltoEngine::Behaviour*, managed::String*, float) {}

void FigureAnimation::SetBool(VeltoEngine::Behaviour*, managed::String*, bool) {}

void FigureAnimation::SetSpeed(VeltoEngine::Behaviour*, float) {}

VeltoEngine::Vector3 FigureAnimation::GetPivotPosition(VeltoEngine::Behaviour* animator)
{
    if (animator == nullptr)
        return VeltoEngine::Vector3(0.0f, 0.0f, 0.0f);
    return managed::Cast<VeltoEngine::Transform>(animator->get_transform().Get())->get_position();
}

void FigureAnimation::SetLegacyStateSpeed(VeltoEngine::Behaviour*, managed::String*, float) {}

void FigureAnimation::CrossFadeOver(VeltoEngine::Behaviour*, managed::String*, float) {}

void FigureAnimation::SetApplyRootMotion(VeltoEngine::Behaviour*, bool) {}

void FigureAnimation::CrossFadeState(VeltoEngine::Behaviour*, managed::String*, float, int32_t, float) {}

void FigureAnimation::CrossFadeLegacyState(VeltoEngine::Behaviour*, managed::String*, float, int32_t, bool) {}

FigureAnimation::StateInfo FigureAnimation::GetCurrentState(VeltoEngine::Behaviour*, int32_t, managed::String*)
{
    return StateInfo{};
}

void FigureAnimation::SetLookAt(VeltoEngine::Behaviour*, VeltoEngine::Vector3, float, float, float, float, float) {}

void FigureAnimation::SetIkGoal(VeltoEngine::Behaviour*, int32_t, VeltoEngine::Vector3, VeltoEngine::Quaternion, float, float) {}

FigureAnimation& SeamDefault(const FigureAnimation*)
{
    return s_NoFigureAnimation;
}

} // namespace Posing
