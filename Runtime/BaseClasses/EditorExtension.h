#pragma once

#include "Runtime/BaseClasses/Object.h"

// The class between Object and the named objects, components and game
// objects; it adds nothing to them.
class EditorExtension : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(EditorExtension, Object)

public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
