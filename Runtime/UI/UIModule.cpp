/*
 * Registers the canvas classes and joins the canvas functions to named points of the player loop,
 * all through the registration object it is given.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

void RegisterUIModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("UI", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Canvas));
    registration.AddClass(VELTO_MODULE_CLASS(CanvasGroup));
    registration.AddClass(VELTO_MODULE_CLASS(CanvasRenderer));
    // The same function joins an EarlyUpdate and a PostLateUpdate point, so it has to bear running
    // at both.
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdateCanvasRectTransform", &UpdateCanvasRectTransformsSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/UpdateCanvasRectTransform", &UpdateCanvasRectTransformsSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/PlayerUpdateCanvases", &UpdateCanvasesSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/PlayerEmitCanvasGeometry", &EmitCanvasGeometrySystem);
}
