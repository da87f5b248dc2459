#include "App/Manipulation/SpinningIcon.h"

#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "ScriptingApi/Core/Transform.h"

namespace Manipulation
{
namespace
{
constexpr float kDegreesPerFrame = 2.0f;
} // namespace

void SpinningIcon::Describe(managed::ClassBuilder<SpinningIcon>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "SpinningIcon", kAppAssembly).Flags(kTypeSealed);
    d.Method<&SpinningIcon::Start>("Start", kMethodPrivate);
    d.Method<&SpinningIcon::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SpinningIcon)

void SpinningIcon::Start() {}

void SpinningIcon::Update()
{
    // Its own flag: the icon is not asked whether a parent hides it.
    if (get_gameObject()->get_activeSelf())
        Posing::TransformOf(this)->RotateSelf(0.0f, 0.0f, kDegreesPerFrame);
}
} // namespace Manipulation
