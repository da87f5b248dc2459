/*
 * Holds the registration entries of the object model's classes and a function that runs them all
 * in one go. There are two ways in: the module's registration adds the classes one by one, while
 * RegisterObjectModelClasses calls each entry directly with the name "Core". A program takes the
 * second way when it does without the full class list, and must do so before it initialises the
 * type registry.
 */
#include "Runtime/BaseClasses/BaseClassesRegistration.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

// The registration entries of the object model's own classes, called by the
// engine's class registration list with the module name.
VELTO_IMPLEMENT_OBJECT_CLASS(EditorExtension, 18, "")
VELTO_IMPLEMENT_OBJECT_CLASS(NamedObject, 130, "")
VELTO_IMPLEMENT_OBJECT_CLASS(GameManager, 9, "")
VELTO_IMPLEMENT_OBJECT_CLASS(GlobalGameManager, 6, "")
VELTO_IMPLEMENT_OBJECT_CLASS(LevelGameManager, 3, "")
VELTO_IMPLEMENT_OBJECT_CLASS(TagManager, 78, "")
VELTO_IMPLEMENT_OBJECT_CLASS(GameObject, 1, "")
VELTO_IMPLEMENT_OBJECT_CLASS(Component, 2, "Velto")
VELTO_IMPLEMENT_OBJECT_CLASS(Transform, 4, "")
VELTO_IMPLEMENT_OBJECT_CLASS(Behaviour, 8, "")
VELTO_IMPLEMENT_OBJECT_CLASS(RectTransform, 224, "UI")
VELTO_IMPLEMENT_OBJECT_CLASS(TimeManager, 5, "")
VELTO_IMPLEMENT_OBJECT_CLASS(DelayedCallManager, 98, "")

void RegisterObjectModelClasses()
{
    // RegisterBaseClassesModule has no such step, so the message parameter types come with this
    // path only through this call.
    RegisterMessageParameterTypes();
    // A new class needs its macro entry above, its declaration in the header and a call here;
    // without the call, programs that rely on this function would lack the class.
    RegisterClass_EditorExtension("Core");
    RegisterClass_NamedObject("Core");
    RegisterClass_GameManager("Core");
    RegisterClass_GlobalGameManager("Core");
    RegisterClass_LevelGameManager("Core");
    RegisterClass_TagManager("Core");
    RegisterClass_GameObject("Core");
    RegisterClass_Component("Core");
    RegisterClass_Behaviour("Core");
    RegisterClass_Transform("Core");
    RegisterClass_RectTransform("Core");
    RegisterClass_TimeManager("Core");
    RegisterClass_DelayedCallManager("Core");
}
