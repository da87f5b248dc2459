#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

// Stand for the script, bundle, mesh and render-settings classes in the
// loading tests, registered under their names ("MonoScript", "AssetBundle",
// "Mesh", "RenderSettings") before the type registry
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

class LoadingTestMesh : public PersistentTestObject
{
    VELTO_DECLARE_OBJECT_CLASS(LoadingTestMesh, PersistentTestObject)

public:
    LoadingTestMesh(MemLabelId label, ObjectCreationMode mode) : PersistentTestObject(label, mode) {}
};

// A project-wide manager of no slot: one stored in a scene file is not loaded.
class LoadingTestGlobalManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(LoadingTestGlobalManager, GlobalGameManager)

public:
    LoadingTestGlobalManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

class LoadingTestRenderSettings : public LevelGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(LoadingTestRenderSettings, LevelGameManager)

public:
    LoadingTestRenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
