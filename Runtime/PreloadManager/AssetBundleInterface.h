#pragma once

#include <vector>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Serialize/SharedString.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct Type;

// What core code asks of the optional asset-bundle module, through the
// interface the module installs (GetAssetBundleInterface; null while the
// module is absent, and callers then skip bundles).
class IAssetBundle
{
public:
    // "archive:/": callers compare it with the start of a path.
    virtual const char* GetArchivePrefix() = 0;
    virtual bool GetScenePaths(const char* scene, core::string& scenePath, core::string& sceneFile, core::string& sharedAssetsFile) = 0;
    // Extends a preload list by what the listed objects need from the loaded
    // bundles (the dependencies name the bundles to look in), then orders it
    // for loading.
    virtual void CollectPreloadDependencies(const std::vector<SharedString>& dependencies, dynamic_array<InstanceID>& instanceIDs,
                                            bool sort) = 0;
    virtual void CollectLoadedBundleObjects(dynamic_array<InstanceID>& instanceIDs) = 0;
    virtual bool IsAssetBundleType(const Type* type) = 0;
    virtual bool FindObjectsByName(Object* bundle, const char* name, dynamic_array<InstanceID>& instanceIDs) = 0;

protected:
    ~IAssetBundle() = default;
};
VELTO_SEAM_OPTIONAL(IAssetBundle, GetAssetBundleInterface, "")

inline constexpr const char kArchivePrefix[] = "archive:/";

// The files of a scene inside a bundle whose archive is mounted under
// "archive:/" + readerPrefix: the bundle's recorded file name for the scene
// when it has one, else "BuildPlayer-" and the scene's last path component
// (without a ".velto" extension, other extensions kept); the shared assets
// are that path + ".sharedAssets".
void MakeBundleScenePaths(const char* readerPrefix, const char* sceneText, const char* recordedFileName, core::string& sceneFile,
                          core::string& sharedAssetsFile);
