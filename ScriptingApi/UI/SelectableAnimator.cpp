// The animation transition's animator: the managed Animator on the control's
// object, through the animation module. Main thread only.
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/UI/Selectable.h"

namespace VeltoEngine::UI
{
namespace
{
// The animator last answered: the selectables' static, which the runtime
// releases at shut-down (a function-local Ref would outlive the runtime).
Animator* Answered()
{
    return static_cast<Animator*>(managed::GetStatics<SelectableStatics>()->s_TransitionAnimator.Get());
}

class ManagedSelectableAnimator final : public SelectableAnimator
{
public:
    bool IsActiveAndEnabled() override { return Answered()->get_isActiveAndEnabled(); }
    bool HasBoundPlayables() override { return Answered()->get_hasBoundPlayables(); }
    void ResetTrigger(managed::String* name) override { Answered()->ResetTrigger(name); }
    void SetTrigger(managed::String* name) override { Answered()->SetTrigger(name); }
};

// The answer stands for the object's animator until the next call; the
// transition uses it at once.
SelectableAnimator* ManagedAnimatorOf(GameObject* gameObject)
{
    static ManagedSelectableAnimator s_Answer;
    managed::Ref<Animator> animator = gameObject != nullptr ? gameObject->GetComponent<Animator>() : managed::Ref<Animator>();
    managed::GetStatics<SelectableStatics>()->s_TransitionAnimator = animator;
    return animator ? &s_Answer : nullptr;
}
} // namespace

SelectableAnimatorServices SeamDefault(const SelectableAnimatorServices*)
{
    SelectableAnimatorServices services;
    services.animator = &ManagedAnimatorOf;
    return services;
}
} // namespace VeltoEngine::UI
