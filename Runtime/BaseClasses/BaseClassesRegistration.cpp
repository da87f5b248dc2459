#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"

// The registration entries of the object model's own classes, called by the
// engine's class registration list with the module name.
VELTO_IMPLEMENT_OBJECT_CLASS(EditorExtension, 18, "")
VELTO_IMPLEMENT_OBJECT_CLASS(NamedObject, 130, "")
VELTO_IMPLEMENT_OBJECT_CLASS(GameManager, 9, "")
VELTO_IMPLEMENT_OBJECT_CLASS(GlobalGameManager, 6, "")
VELTO_IMPLEMENT_OBJECT_CLASS(LevelGameManager, 3, "")
VELTO_IMPLEMENT_OBJECT_CLASS(TagManager, 78, "")
