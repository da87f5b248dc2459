/*
 * Adds the object model's classes to a module registration under the engine module "Core".
 */
#include "Runtime/BaseClasses/BaseClassesModule.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Misc/ModuleRegistration.h"

// Declarations are enough for the list below, so this source does not include the class headers.
class EditorExtension;
class NamedObject;
class GameManager;
class GlobalGameManager;
class LevelGameManager;
class TagManager;
class GameObject;
class Component;
class Behaviour;
class Transform;
class RectTransform;
class TimeManager;
class DelayedCallManager;

void RegisterBaseClassesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    // These are the same classes, in the same order, as in RegisterObjectModelClasses. The two
    // lists are kept by hand, so a class added to one has to be added to the other to be present
    // on both paths.
    registration.AddClass(VELTO_MODULE_CLASS(EditorExtension));
    registration.AddClass(VELTO_MODULE_CLASS(NamedObject));
    registration.AddClass(VELTO_MODULE_CLASS(GameManager));
    registration.AddClass(VELTO_MODULE_CLASS(GlobalGameManager));
    registration.AddClass(VELTO_MODULE_CLASS(LevelGameManager));
    registration.AddClass(VELTO_MODULE_CLASS(TagManager));
    registration.AddClass(VELTO_MODULE_CLASS(GameObject));
    registration.AddClass(VELTO_MODULE_CLASS(Component));
    registration.AddClass(VELTO_MODULE_CLASS(Behaviour));
    registration.AddClass(VELTO_MODULE_CLASS(Transform));
    registration.AddClass(VELTO_MODULE_CLASS(RectTransform));
    registration.AddClass(VELTO_MODULE_CLASS(TimeManager));
    registration.AddClass(VELTO_MODULE_CLASS(DelayedCallManager));
}
