#include "Runtime/BaseClasses/BaseClassesModule.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterBaseClassesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(&RegisterClass_EditorExtension);
    registration.AddClass(&RegisterClass_NamedObject);
    registration.AddClass(&RegisterClass_GameManager);
    registration.AddClass(&RegisterClass_GlobalGameManager);
    registration.AddClass(&RegisterClass_LevelGameManager);
    registration.AddClass(&RegisterClass_TagManager);
    registration.AddClass(&RegisterClass_GameObject);
    registration.AddClass(&RegisterClass_Component);
    registration.AddClass(&RegisterClass_Behaviour);
    registration.AddClass(&RegisterClass_Transform);
    registration.AddClass(&RegisterClass_RectTransform);
    registration.AddClass(&RegisterClass_TimeManager);
    registration.AddClass(&RegisterClass_DelayedCallManager);
}
