#pragma once

#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

// Stands for the script class in the loading tests, registered under its name
// ("MonoScript") before the type registry initialises, so that derivation
// tests see it; the loading module's own classes are registered then too.
class LoadingTestScript : public PersistentTestObject
{
    VELTO_DECLARE_OBJECT_CLASS(LoadingTestScript, PersistentTestObject)

public:
    LoadingTestScript(MemLabelId label, ObjectCreationMode mode) : PersistentTestObject(label, mode) {}
};
