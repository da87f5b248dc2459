/*
 * Registers the module's classes, its two player loop systems and the creation and destruction of
 * the physics manager. The manager callbacks are not added at once but by a function the
 * registration runs after the engine module list.
 */
#include "Modules/Physics2D/Physics2DModule.h"

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"

namespace
{
void RegisterPhysics2DLifecycleCallbacks()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    // Each callback is added only if absent, so running this function again does not create or
    // destroy the manager twice.
    if (!callbacks.initialize.IsRegistered(&CreatePhysicsManager2D))
        callbacks.initialize.Register(&CreatePhysicsManager2D);
    if (!callbacks.cleanup.IsRegistered(&DestroyPhysicsManager2D))
        callbacks.cleanup.Register(&DestroyPhysicsManager2D);
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Physics2DSettings, 19, "")
VELTO_IMPLEMENT_OBJECT_CLASS(Collider2D, 53, "")
VELTO_IMPLEMENT_OBJECT_CLASS(BoxCollider2D, 61, "")

void RegisterPhysics2DClasses()
{
    // Uses the same three classes as the module registration below; a class added to one list
    // belongs in the other too.
    RegisterClass_Physics2DSettings("Physics2D");
    RegisterClass_Collider2D("Physics2D");
    RegisterClass_BoxCollider2D("Physics2D");
}

void RegisterPhysics2DModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Physics2D", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Physics2DSettings));
    registration.AddClass(VELTO_MODULE_CLASS(Collider2D));
    registration.AddClass(VELTO_MODULE_CLASS(BoxCollider2D));
    registration.JoinPlayerLoopSystem("FixedUpdate/Physics2DFixedUpdate", &Physics2DFixedUpdateSystem);
    registration.JoinPlayerLoopSystem("PreUpdate/Physics2DUpdate", &Physics2DUpdateSystem);
    registration.AfterEngineModuleList(&RegisterPhysics2DLifecycleCallbacks);
}
