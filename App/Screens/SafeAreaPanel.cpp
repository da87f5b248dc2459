#include "App/Screens/SafeAreaPanel.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace Screens
{
using VeltoEngine::Rect;
using VeltoEngine::Vector2;

void SafeAreaPanel::Describe(managed::ClassBuilder<SafeAreaPanel>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SafeAreaPanel", kAppAssembly).Flags(kTypeSealed);
    d.Field("applySafeArea", &SafeAreaPanel::applySafeArea, kFieldPublic);
    d.Field("sortingOffset", &SafeAreaPanel::sortingOffset, kFieldPublic);
    d.Field("coverObject", &SafeAreaPanel::coverObject, kFieldPublic);
    d.Method<&SafeAreaPanel::UpdateSafeAreaLayout>("UpdateSafeAreaLayout", kMethodPublic).Params({"baseSortingOrder"});
}
MANAGED_CLASS_DEFINE(SafeAreaPanel)

void SafeAreaPanel::UpdateSafeAreaLayout(int32_t baseSortingOrder)
{
    managed::Ref<VeltoEngine::Canvas> canvas = GetComponent<VeltoEngine::Canvas>();
    managed::Ref<VeltoEngine::RectTransform> rect = GetComponent<VeltoEngine::RectTransform>();
    const Rect safe = VeltoEngine::Screen::get_safeArea();
    const Vector2 screen(static_cast<float>(VeltoEngine::Screen::get_width()), static_cast<float>(VeltoEngine::Screen::get_height()));
    if (!Posing::IsPresent(canvas.Get()) || !Posing::IsPresent(rect.Get()))
        managed::RaiseNullReferenceException();
    if (applySafeArea)
    {
        if (Posing::IsPresent(coverObject.Get()) && Vector2(safe.get_width(), safe.get_height()) != screen)
            coverObject->SetActive(true);
        rect->set_anchorMin(Vector2(safe.get_x() / screen.x, safe.get_y() / screen.y));
        rect->set_anchorMax(Vector2((safe.get_x() + safe.get_width()) / screen.x, (safe.get_y() + safe.get_height()) / screen.y));
    }
    canvas->set_sortingOrder(baseSortingOrder + sortingOffset);
}
} // namespace Screens
