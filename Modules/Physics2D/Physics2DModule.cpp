#include "Modules/Physics2D/Physics2DModule.h"

#include "Modules/Physics2D/Physics2DSettings.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Physics2DSettings, 19, "")

void RegisterPhysics2DClasses()
{
    RegisterClass_Physics2DSettings("Physics2D");
}

void RegisterPhysics2DModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Physics2D", nullptr, nullptr);
    registration.AddClass(&RegisterClass_Physics2DSettings);
}
