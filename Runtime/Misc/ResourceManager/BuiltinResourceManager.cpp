/*
 * Turns a fixed table of built-in assets into a sorted list that is searched by name and type, and
 * loads the objects on demand. InitializeResources gets an instance id for each row from the
 * persistent manager and sorts the entries; GetInstanceID searches them, and both GetResource and
 * UnloadResource go through it. InitializeBuiltinResources has to run before a lookup can succeed.
 * It also offers this manager to the shader services as their loader, and CleanupBuiltinResources
 * withdraws it and empties the list.
 */
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// The rows need no particular order, since InitializeResources sorts its own entries. A name alone
// does not identify a row: "Arial.ttf" stands for a Material, a Font and a Texture2D. Keep
// kBuiltinResourceCount equal to the number of rows: an extra row does not compile, while a
// missing one leaves a zeroed row whose null name would reach strcmp.
const BuiltinResourceRow kBuiltinResourceTable[kBuiltinResourceCount] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {300, "Internal-Skinning.compute", "ComputeShader"},
    {301, "Internal-BlendShape.compute", "ComputeShader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10403, "VeltoSplash-cube.png", "Texture2D"},
    {10404, "VeltoSplash-cube.png", "Sprite"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11994, "TemplateAsset", "MonoScript"},
    {11996, "VisualTreeAsset", "MonoScript"},
    {11997, "StyleSheet", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
    {15000, "VR/VeltoSplash-HolographicTrackingLoss.png", "Texture2D"},
    {13312, "Tile", "MonoScript"},
    {13313, "TileBase", "MonoScript"},
};

namespace
{
RuntimeStatic<BuiltinResourceManager> s_BuiltinResourceManager(kMemResource, kDefaultMemoryAlignment, "Managers", "BuiltinResourceManager");
bool s_BuiltinResourcesInitialized = false;

// An entry without a type sorts first among equal names.
int32_t BuiltinEntryTypeID(const Type* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

// The one ordering behind both the sort and the binary search; if the two differed, lower_bound
// could miss entries that exist.
bool BuiltinEntryBefore(const BuiltinResourceManager::Entry& entry, const char* name, int32_t typeID)
{
    const int order = std::strcmp(entry.name, name);
    return order != 0 ? order < 0 : BuiltinEntryTypeID(entry.type) < typeID;
}

// Has the plain function form that the shader services' load pointer takes, and its address lets
// CleanupBuiltinResources recognise its own loader.
Shader* LoadBuiltinShaderResource(const char* resourceName)
{
    return GetBuiltinResourceManager().GetResource<Shader>(resourceName);
}
} // namespace

void BuiltinResourceManager::InitializeResources()
{
    m_ResourceFilePath.assign(kResourceFilePath);
    m_Ready = true;
    // Starting from an empty list lets a repeated initialisation replace the entries rather than
    // double them.
    m_Entries.clear();
    m_Entries.reserve(kBuiltinResourceCount);
    // Without a persistent manager (engines started without data) nothing can
    // load: the entries stay, each without an object.
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    for (const BuiltinResourceRow& row : kBuiltinResourceTable)
    {
        const InstanceID instanceID = persistentManager != nullptr
                                          ? persistentManager->InstanceIDForPathAndLocalID(kResourceFilePath, row.localIdentifierInFile)
                                          : kInstanceIDNone;
        // The entry borrows its name from the static table and owns no text. A type name that is
        // not registered gives a null type; the entry is kept, but a search by a real type's
        // non-negative id does not match it.
        m_Entries.push_back({row.name, FindTypeByName(row.typeName), row.localIdentifierInFile, instanceID});
    }
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const Entry& a, const Entry& b) { return BuiltinEntryBefore(a, b.name, BuiltinEntryTypeID(b.type)); });
}

InstanceID BuiltinResourceManager::GetInstanceID(const Type* type, const char* name) const
{
    if (type == nullptr || name == nullptr)
        return kInstanceIDNone;
    // Entries of one name lie side by side in type id order, so the search lands on the first
    // entry not before the wanted pair. That may be the end, another name or the same name with
    // another type: asking for "Cube.fbx" as a Texture2D finds no equal pair and gives
    // kInstanceIDNone.
    const Entry* entry =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), type->persistentTypeID,
                         [name](const Entry& candidate, int32_t typeID) { return BuiltinEntryBefore(candidate, name, typeID); });
    if (entry == m_Entries.end() || std::strcmp(entry->name, name) != 0 || BuiltinEntryTypeID(entry->type) != type->persistentTypeID)
        return kInstanceIDNone;
    return entry->instanceID;
}

Object* BuiltinResourceManager::GetResource(const Type* type, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The list is empty while m_Ready is false, so the two exempt names find no entry either; they
    // differ only in reaching the error message below.
    if (!m_Ready && std::strcmp(name, "Soft.psd") != 0 && std::strcmp(name, "Default-Material.mat") != 0)
        return nullptr;
    const InstanceID instanceID = GetInstanceID(type, name);
    Object* object = instanceID != kInstanceIDNone ? InstanceIDToObjectUnchecked(instanceID) : nullptr;
    // This check upholds the static_cast in the GetResource template: an object of an unrelated
    // class is refused and reported like a failed load.
    if (object != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorString((core::string("The resource ") + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

void BuiltinResourceManager::UnloadResource(const Type* type, const char* name)
{
    // Looks only among loaded objects, so unloading does not first load the resource.
    if (Object* object = InstanceIDToObjectIfLoaded(GetInstanceID(type, name)))
        Object::UnloadInstance(object);
}

void BuiltinResourceManager::UnloadAll()
{
    // Deletion comes before the clear because the entries hold the instance ids by which the
    // objects are found.
    for (const Entry& entry : m_Entries)
        if (Object* object = InstanceIDToObjectIfLoaded(entry.instanceID))
            Object::DeleteInstance(object);
    m_Entries.clear();
    m_Ready = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *s_BuiltinResourceManager;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
    s_BuiltinResourcesInitialized = true;
    // A loader that is already installed keeps its place.
    if (GetBuiltinShaderServices().load == nullptr)
        GetBuiltinShaderServices().load = &LoadBuiltinShaderResource;
}

void CleanupBuiltinResources()
{
    // Removes the loader only if it is the one installed here, and does so before UnloadAll, so
    // that shader requests no longer reach a manager without entries.
    if (GetBuiltinShaderServices().load == &LoadBuiltinShaderResource)
        GetBuiltinShaderServices().load = nullptr;
    GetBuiltinResourceManager().UnloadAll();
    s_BuiltinResourcesInitialized = false;
}

bool AreBuiltinResourcesInitialized()
{
    return s_BuiltinResourcesInitialized;
}
