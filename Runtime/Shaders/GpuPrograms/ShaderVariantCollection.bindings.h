#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.ShaderVariantCollection. Every receiver is
// strict: a null reference or a destroyed collection raises
// System.NullReferenceException.

// Warms the collection's variants up; a collection is warmed up once in its
// life, so a later call does nothing.
void ShaderVariantCollection_WarmUp(ScriptingObjectPtr self);
// Whether the collection has been warmed up (also when its warm-up found
// nothing to do).
bool ShaderVariantCollection_get_isWarmedUp(ScriptingObjectPtr self);
