// The animation transition's animator: the managed Animator on the control's
// object, through the animation module. Main thread only.
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/UI/Selectable.h"

namespace VeltoEngine::UI
{
namespace
{
class ManagedSelectableAnimator final : public SelectableAnimator
{
public:
    bool IsActiveAndEnabled() override { return animator->get_isActiveAndEnabled(); }
    bool HasBoundPlayables() override { return animator->get_hasBoundPlayables(); }
    void ResetTrigger(managed::String* name) override { animator->ResetTrigger(name); }
    void SetTrigger(managed::String* name) override { animator->SetTrigger(name); }

    managed::Ref<Animator> animator;
};

// The answer stands for the object's animator until the next call; the
// transition uses it at once.
SelectableAnimator* ManagedAnimatorOf(GameObject* gameObject)
{
    static ManagedSelectableAnimator s_Answer;
    s_Answer.animator = gameObject != nullptr ? gameObject->GetComponent<Animator>() : managed::Ref<Animator>();
    return s_Answer.animator ? &s_Answer : nullptr;
}
} // namespace

SelectableAnimatorServices SeamDefault(const SelectableAnimatorServices*)
{
    SelectableAnimatorServices services;
    services.animator = &ManagedAnimatorOf;
    return services;
}
} // namespace VeltoEngine::UI
