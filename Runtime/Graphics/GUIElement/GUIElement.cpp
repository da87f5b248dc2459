#include "Runtime/Graphics/GUIElement/GUIElement.h"

VELTO_IMPLEMENT_OBJECT_CLASS(GUIElement, GUIElement::kPersistentTypeID, "")
