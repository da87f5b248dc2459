/*
 * Answers which scenes a build holds, names their level files and stops the process when the
 * settings read were written by too old an engine. The scene loader gets at the scene list through
 * a table of three free functions, which InitializeClass installs and CleanupClass removes. Those
 * functions fetch the manager on each call and forward to it, so the table can be in place before
 * any settings are loaded. Lookups go by position in the scene list, which is the build index, and
 * ignore case.
 */
#include "Runtime/Misc/BuildSettings/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/VersionNumber.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kProjectFolder = "Assets/";
constexpr const char* kSceneExtension = ".velto";

int32_t BuildSceneIndexOfName(const char* name)
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetSceneIndex(name) : -1;
}

int32_t BuildSceneCount()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

// The pointer belongs to the string inside the settings' scene list, so it lasts only until that
// list is changed or the settings are deleted.
const char* BuildScenePathAt(int32_t index)
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || index < 0 || index >= settings->GetSceneCount())
        return nullptr;
    return settings->GetScenes()[static_cast<size_t>(index)].c_str();
}

BuildSceneList MakeBuildSettingsSceneList()
{
    BuildSceneList list;
    list.getSceneIndex = &BuildSceneIndexOfName;
    list.getSceneCount = &BuildSceneCount;
    list.getScenePath = &BuildScenePathAt;
    return list;
}
// Install is given this object's address; static storage keeps the address valid until
// CleanupClass takes it back.
const BuildSceneList s_BuildSettingsSceneList = MakeBuildSettingsSceneList();

bool SameNameIgnoringCase(const core::string& a, const char* b)
{
    return StrICmp(a.c_str(), b) == 0;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(BuildSettings, BuildSettings::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(BuildSettings)

BuildSettings* GetBuildSettings()
{
    return GetManagerFromSlotAs<BuildSettings>(kBuildSettingsSlot);
}

BuildSettings* GetBuildSettingsPtr()
{
    return GetBuildSettings();
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kBuildSettingsSlot) {}

void BuildSettings::InitializeClass()
{
    Seam<BuildSceneList>::Install(&s_BuildSettingsSceneList);
}

void BuildSettings::CleanupClass()
{
    Seam<BuildSceneList>::Install(nullptr);
}

void BuildSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Emptied first because a second load would otherwise append to the old names, and the
    // position in this list has to equal the build index.
    m_LevelNames.clear();
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        m_LevelNames.push_back(Format("level%d", static_cast<int>(i)));
}

core::string BuildSettings::GetScenePathAt(int32_t buildIndex) const
{
    if (buildIndex < 0 || buildIndex >= GetSceneCount())
        return core::string();
    return m_Scenes[static_cast<size_t>(buildIndex)];
}

int32_t BuildSettings::GetSceneIndex(const char* name) const
{
    if (name == nullptr)
        return -1;
    const int32_t count = GetSceneCount();
    // A name without a slash is compared with the bare file name of each scene: "file" finds
    // "Assets/Folder/File.velto", while "File.velto" finds nothing because the extension has been
    // cut from the scene's side only. The first of several equal names wins.
    if (std::strchr(name, '/') == nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
            if (SameNameIgnoringCase(GetLastPathNameComponent(DeletePathNameExtension(m_Scenes[static_cast<size_t>(i)])), name))
                return i;
        return -1;
    }
    // Whole paths are tried over all scenes before shortened names, so a full path match at a
    // later index beats a name match at an earlier one.
    for (int32_t i = 0; i < count; ++i)
        if (SameNameIgnoringCase(m_Scenes[static_cast<size_t>(i)], name))
            return i;
    // Serves scenes outside "Assets/": "other/thing" finds "Other/Thing.velto". A scene inside it
    // shortens to "File", which has no slash, so "Folder/File" gives -1.
    for (int32_t i = 0; i < count; ++i)
        if (SameNameIgnoringCase(SceneNameFromPath(m_Scenes[static_cast<size_t>(i)]), name))
            return i;
    return -1;
}

void BuildSettings::RefuseIncompatibleVersion() const
{
    if (!(VersionNumber(m_Version.c_str()) < VersionNumber(kOldestCompatibleVersion)))
        return;
    ErrorString("Incompatible build settings.");
    if (GetBuildSettingsVersionRefusal().refused != nullptr)
        return GetBuildSettingsVersionRefusal().refused();
    // Nothing else runs: the engine's threads may still be working, and no
    // part of these settings may be used.
    std::fflush(nullptr);
    // _exit runs no exit handlers or static destructors and does not flush the C streams, hence
    // the flush before it, without which the logged error could be lost.
    _exit(1);
}

void SortRuntimeClassHashes(std::vector<BuildSettings::RuntimeClassHash>& hashes)
{
    std::stable_sort(hashes.begin(), hashes.end(),
                     [](const BuildSettings::RuntimeClassHash& a, const BuildSettings::RuntimeClassHash& b)
                     {
                         const int32_t idA = a.first != nullptr ? a.first->persistentTypeID : -1;
                         const int32_t idB = b.first != nullptr ? b.first->persistentTypeID : -1;
                         const bool noneA = a.first == nullptr;
                         const bool noneB = b.first == nullptr;
                         // Null is decided apart from the ids, so it comes first whatever id a
                         // type carries. When both are null, both ids are -1 and the hash decides.
                         if (noneA != noneB)
                             return noneA;
                         if (idA != idB)
                             return idA < idB;
                         return a.second < b.second;
                     });
}

core::string SceneNameFromPath(const core::string& path)
{
    if (IsPathInFolder(path, kProjectFolder))
        return GetLastPathNameComponent(DeletePathNameExtension(path));
    return DeletePathNameExtension(path);
}

core::string ScenePathFromName(const core::string& name)
{
    core::string path;
    // A prefix already there is kept as spelled: "assets/Foo" becomes "assets/Foo.velto", and
    // "Sub/Foo" becomes "Assets/Sub/Foo.velto".
    if (!IsPathInFolder(name, kProjectFolder))
        path.append(kProjectFolder);
    path.append(name);
    const size_t extensionLength = std::strlen(kSceneExtension);
    if (!StrEndsWith(path.c_str(), path.size(), kSceneExtension, extensionLength))
        path.append(kSceneExtension);
    return path;
}
