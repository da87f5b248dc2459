#pragma once

#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

// Stand for the script and bundle classes in the loading tests, registered
// under their names ("MonoScript", "AssetBundle") before the type registry
// initialises, so that derivation tests see them; the loading module's own
// classes are registered then too.
class LoadingTestScript : public PersistentTestObject
{
    VELTO_DECLARE_OBJECT_CLASS(LoadingTestScript, PersistentTestObject)

public:
    LoadingTestScript(MemLabelId label, ObjectCreationMode mode) : PersistentTestObject(label, mode) {}
};

class LoadingTestBundle : public PersistentTestObject
{
    VELTO_DECLARE_OBJECT_CLASS(LoadingTestBundle, PersistentTestObject)

public:
    LoadingTestBundle(MemLabelId label, ObjectCreationMode mode) : PersistentTestObject(label, mode) {}
};
