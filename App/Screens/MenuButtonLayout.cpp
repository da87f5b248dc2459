/*
 * Turns the menu's button rectangles into world positions and sizes by sending their corners
 * through the camera on the same object. LateUpdate does nothing but call Apply, which keeps no
 * results between calls and works from the current screen size, camera and menu. Rectangles are
 * first rescaled from the screen size the menu holds to the current one, then flipped from
 * top-down to bottom-up, then projected. Buttons are looked up by name on each pass, so an absent
 * one is skipped until it can be found.
 */
#include "App/Screens/MenuButtonLayout.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/MainMenu.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::Rect;
using VeltoEngine::Vector3;

void MenuButtonLayout::Describe(managed::ClassBuilder<MenuButtonLayout>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MenuButtonLayout", kAppAssembly).Flags(kTypeSealed);
    d.Field("planeDistance", &MenuButtonLayout::planeDistance, kFieldPublic);
    d.Field("depth", &MenuButtonLayout::depth, kFieldPublic);
    d.Method<&MenuButtonLayout::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&MenuButtonLayout::Apply>("Apply", kMethodPublic);
}
MANAGED_CLASS_DEFINE(MenuButtonLayout)

void MenuButtonLayout::LateUpdate()
{
    Apply();
}

bool MenuButtonLayout::Apply()
{
    Ref<MainMenu> menu = GetComponent<MainMenu>();
    Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    if (!Posing::IsPresent(menu.Get()) || !Posing::IsPresent(camera.Get()))
        managed::RaiseNullReferenceException();
    // Both sizes are divisors below, so a zero or negative one ends the call before any button is
    // touched.
    if (menu->screenWidth <= 0.0f || menu->screenHeight <= 0.0f)
        return false;
    // The menu reads the screen once at its start; a screen that turned
    // since (the app turns to landscape after its first frame) keeps the
    // rectangles' shares of it.
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    // With a stored width of 750 and a current one of 1334, across is about 1.779 and a left edge
    // of 75 moves to about 133.4.
    const float across = width / menu->screenWidth;
    const float down = height / menu->screenHeight;
    // Starts at 1 because entry 0 is empty; buttonRects needs at least 6 entries.
    for (int32_t k = 1; k <= kLaidOutButtons; ++k)
    {
        Ref<VeltoEngine::GameObject> button =
            VeltoEngine::GameObject::Find(managed::String::Create(ContentNames::kModeButtonNames[k]).Get());
        if (!Posing::IsPresent(button.Get()))
            continue;
        // The menu's rectangles run down from the top; the camera's screen
        // points run up from the bottom.
        const Rect rect = (*menu->buttonRects)[k];
        const float left = rect.get_x() * across;
        const float right = (rect.get_x() + rect.get_width()) * across;
        // With a height of 600 and down at 1, a rectangle with y 100 and height 50 gets top 500
        // and bottom 450.
        const float top = height - rect.get_y() * down;
        const float bottom = height - (rect.get_y() + rect.get_height()) * down;
        const Vector3 lowLeft = camera->ScreenToWorldPoint(Vector3(left, bottom, planeDistance));
        const Vector3 lowRight = camera->ScreenToWorldPoint(Vector3(right, bottom, planeDistance));
        const Vector3 highLeft = camera->ScreenToWorldPoint(Vector3(left, top, planeDistance));
        // The face's front lies on the plane: its middle stands half its
        // depth behind.
        const Vector3 centre =
            camera->ScreenToWorldPoint(Vector3((left + right) * 0.5f, (top + bottom) * 0.5f, planeDistance + depth * 0.5f));
        const Vector3 size(Vector3::Distance(lowLeft, lowRight), Vector3::Distance(lowLeft, highLeft), depth);
        Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(button->get_transform().Get());
        transform->set_position(centre);
        // A button without children still gets its position and its collider size.
        if (transform->get_childCount() > 0)
            transform->GetChild(0)->set_localScale(size);
        if (Ref<VeltoEngine::BoxCollider> collider = button->GetComponent<VeltoEngine::BoxCollider>())
            collider->set_size(size);
    }
    return true;
}
} // namespace Screens
