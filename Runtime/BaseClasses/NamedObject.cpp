/*
 * Backs the name slot of named assets, comparing texts first so that an equal name leaves the
 * string untouched.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

VELTO_IMPLEMENT_OBJECT_TRANSFER(NamedObject)

NamedObject::NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Name(label) {}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name);
}
