/*
 * Turns a mouse click into a push on the figure and shows what was struck. Set-up only prepares an
 * optional animation layer and has no part in the hits. The frame entry does the casting and
 * stores the collider's name, which the GUI entry reads on its later passes; that name is the one
 * thing the two share.
 */
#include "App/Posing/Demos/HitReactionDemo.h"

#include <string>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Posing
{
using VeltoEngine::Vector3;

void HitReactionDemo::Describe(managed::ClassBuilder<HitReactionDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HitReactionDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("lastHitName", &HitReactionDemo::lastHitName, kFieldPrivate | kFieldNotSerialized);
    d.Field("layeredClip", &HitReactionDemo::layeredClip, kFieldPublic);
    d.Field("mixingRoot", &HitReactionDemo::mixingRoot, kFieldPublic);
    d.Field("viewCamera", &HitReactionDemo::viewCamera, kFieldPublic);
    d.Field("hitReaction", &HitReactionDemo::hitReaction, kFieldPublic);
    d.Field("hitForce", &HitReactionDemo::hitForce, kFieldPublic);
    d.Method<&HitReactionDemo::SetUpEntry>("SetUpEntry");
    d.Method<&HitReactionDemo::FrameEntry>("FrameEntry");
    d.Method<&HitReactionDemo::OnGui>("OnGui");
    d.Method<&HitReactionDemo::Start>("Start", kMethodPrivate);
    d.Method<&HitReactionDemo::Update>("Update", kMethodPrivate);
    d.Method<&HitReactionDemo::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(HitReactionDemo)

void HitReactionDemo::SetUpEntry()
{
    // The layered clip is optional: without a name the figure needs no legacy animation, and none
    // is looked up.
    if (!layeredClip || layeredClip->GetLength() == 0)
        return;
    FigureAnimation& animation = GetFigureAnimation();
    managed::Ref<VeltoEngine::Behaviour> legacy = animation.FindLegacyAnimation(this, false);
    if (!IsPresent(legacy.Get()))
        managed::RaiseNullReferenceException();
    // The clip is bound to mixingRoot before it is played, so it starts already limited to that
    // part.
    animation.AddMixingTransform(legacy.Get(), layeredClip.Get(), mixingRoot.Get(), true);
    // Played at once on layer 1, above the figure's own clips.
    animation.CrossFadeLegacyState(legacy.Get(), layeredClip.Get(), 0.0f, 1, false);
}

void HitReactionDemo::FrameEntry()
{
    if (!VeltoEngine::Input::GetMouseButtonDown(0))
        return;
    // Checked only on a click, and hitReaction only once the ray has met something, so a demo
    // without them runs until then.
    if (!IsPresent(viewCamera.Get()))
        managed::RaiseNullReferenceException();
    const VeltoEngine::Ray ray = viewCamera->ScreenPointToRay(VeltoEngine::Input::get_mousePosition());
    VeltoEngine::RaycastHit hit;
    if (!VeltoEngine::Physics::RaycastRayHitDistance(ray, hit, 100.0f))
        return;
    if (!IsPresent(hitReaction.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<VeltoEngine::Collider> collider = hit.get_collider();
    // A ray direction of (0, 0, 1) with hitForce 2.5 gives the force (0, 0, 2.5). The name is
    // stored after the call, so a Hit that raises leaves the earlier one on screen.
    hitReaction->Hit(collider.Get(), ray.get_direction() * hitForce, hit.get_point());
    lastHitName = collider->get_name();
}

void HitReactionDemo::OnGui()
{
    DemoGUI& gui = GetDemoGUI();
    gui.Label(KitTexts::kHitReactionDemoInstruction);
    // Null until the first hit, so the second label is left out till then.
    if (lastHitName && lastHitName->GetLength() > 0)
        gui.Label((std::string(KitTexts::kHitReactionDemoLastHit) + managed::String::ToUTF8(lastHitName.Get()).c_str()).c_str());
}
} // namespace Posing
