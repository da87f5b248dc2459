/*
 * Turns a parsed description of scenes, assets and settings into the bytes of a player's Data
 * folder, as loose files or one archive. MakeDataFolderFiles runs a DataFolderMaker, which builds
 * real engine objects in memory, places them in FileLayouts under path ids and serializes those.
 * The order matters: global managers fill their slots first, then assets and script assets are
 * made, then each scene is built against them. A layout must hold its objects before another
 * references it, and needs its own references before it is written. A refusal leaves one error
 * text and no files; MadeObjects then removes the temporary objects.
 */
#include "Tools/BundleMaker/BundleMaker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/DescriptionFields.h"
#include "Tools/BundleMaker/GIDataFolder.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/ShaderDescription.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
constexpr const char* kGlobalManagersFile = "globalgamemanagers";
constexpr const char* kGlobalAssetsFile = "globalgamemanagers.assets";
constexpr const char* kBuiltinResourcesFile = "velto default resources";
// What scripts load by path; made only when the description lists any.
constexpr const char* kResourcesFile = "resources.assets";
// The name objects give the built-in resources; start-up remaps it to the file.
constexpr const char* kBuiltinResourcesPath = "library/velto default resources";
// Stays a loose file in both modes; it is never added to the archive.
constexpr const char* kBootConfigFile = "boot.config";
constexpr const char* kDataArchiveFile = "data.velto3d";
// The script manager lists the engine's assembly first; class lookups asked
// of it fall back to the engine's modules, flagged so.
constexpr const char* kEngineAssembly = "VeltoEngine.dll";
constexpr const char* kEngineModulePrefix = "VeltoEngine.";
// The made shader the motion vectors draw with.
constexpr const char* kMotionVectorShaderName = "Hidden/Internal-MotionVectors";
constexpr const char* kScreenSpaceShadowsShaderName = "Hidden/Internal-ScreenSpaceShadows";
// The deferred paths' shaders.
constexpr const char* kDeferredShadingShaderName = "Hidden/Internal-DeferredShading";
constexpr const char* kDeferredReflectionsShaderName = "Hidden/Internal-DeferredReflections";
constexpr const char* kLegacyDeferredShaderName = "Hidden/Internal-PrePassLighting";
// The halos' and lens flares' shaders.
constexpr const char* kLightHaloShaderName = "Hidden/Internal-Halo";
constexpr const char* kLensFlareShaderName = "Hidden/Internal-Flare";
constexpr int32_t kEngineModuleAssemblyType = 2;

// The resource file of a serialized file is named after it.
constexpr const char* kResourceFileExtension = ".resS";

// The index is the scene's position in the description, so scene 0 is "level0". FillBuildSettings
// lists the scene paths in the same order, and the two must stay in step.
std::string LevelFileName(size_t scene)
{
    return "level" + std::to_string(scene);
}

// Scene 3 gives "sharedassets3.assets", and its streamed bytes, if there are any, go to
// "sharedassets3.assets.resS".
std::string SharedAssetsFileName(size_t scene)
{
    return "sharedassets" + std::to_string(scene) + ".assets";
}

// The objects one making creates; all of them go when it ends, and the
// manager slots get back what they held before.
class MadeObjects
{
public:
    MadeObjects()
    {
        // Runs when the maker is constructed, before MakeGlobalManagers puts its own managers in
        // the slots. A snapshot taken later would record managers that the destructor is about to
        // delete.
        for (int slot = 0; slot < kManagerCount; ++slot)
            m_SavedSlots[slot] = GetManagerFromSlot(slot);
    }
    ~MadeObjects()
    {
        // Scene holders go first, newest first. MakeGameObject records none of its objects here,
        // so destroying the holder is what takes a scene's game objects and components away,
        // including those of a scene refused halfway.
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DestroyObjectImmediate(PPtr<GameObject>::FromInstanceID(*it).Get());
        // Managers, preload lists, scripts and assets follow once the scenes that may use them are
        // gone. Walking backwards takes the later objects before the earlier ones they may refer
        // to.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(PPtr<Object>::FromInstanceID(*it).Get());
        // Covers the global and the level slots alike, and puts null back where a slot was empty
        // before.
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetManagerInSlot(slot, m_SavedSlots[slot]);
    }
    // A copy would delete the same objects and restore the slots a second time, so copying is
    // ruled out.
    MadeObjects(const MadeObjects&) = delete;
    MadeObjects& operator=(const MadeObjects&) = delete;

    // Keeps the id and not the pointer: the destructor looks the object up again, since something
    // else may have deleted it in the meantime.
    void AddObject(Object* object) { m_Objects.push_back(object->GetInstanceID()); }
    void AddRoot(GameObject* root) { m_Roots.push_back(root->GetInstanceID()); }

private:
    Object* m_SavedSlots[kManagerCount] = {};
    std::vector<InstanceID> m_Objects;
    std::vector<InstanceID> m_Roots;
};

// One serialized file being laid out: path ids are given in the order
// objects are placed, every reference is mapped before any object is
// written.
class FileLayout
{
public:
    explicit FileLayout(std::string name) : m_Name(std::move(name)) { m_Writer.SetEngineVersion(GetEngineVersionString()); }

    const std::string& GetName() const { return m_Name; }
    // Places an object at the path id (0: the next free one) and answers it.
    int64_t Place(Object& object, int64_t pathID = 0, SerializedFileWriter::BinaryFormWriter writeBinaryForm = nullptr)
    {
        // The counter starts at 1 and stays above every id used so far. Placing with 0, 10, 5 and
        // 0 gives the ids 1, 10, 5 and 11: the 10 moves the counter to 11 and the 5 leaves it
        // there. A given id is not compared with those already placed, so the caller has to know
        // that it is free.
        if (pathID == 0)
            pathID = m_NextPathID;
        if (pathID >= m_NextPathID)
            m_NextPathID = pathID + 1;
        // The layout keeps the bare pointer until Write, so the object has to outlive the layout.
        // kInstanceIDNone marks an entry without a script type; PlaceScripted overwrites it.
        m_Objects.push_back({pathID, &object, std::move(writeBinaryForm), kInstanceIDNone});
        // File index 0 means this file itself. Objects of other files get the index that
        // AddExternal answers in Reference.
        m_Writer.MapInstanceID(object.GetInstanceID(), 0, pathID);
        return pathID;
    }
    // Places an object whose stored form is its script's (a script
    // component): its type record is the script's, which must be placed in
    // this file or a referenced one by the time the file is written.
    int64_t PlaceScripted(Object& object, const Object& script, int64_t pathID = 0)
    {
        pathID = Place(object, pathID);
        // Place has just appended the entry, so back() is the one for this object. Only the
        // script's id is noted here; Write turns it into a script type, because the file that
        // holds the script may not be referenced yet.
        m_Objects.back().script = script.GetInstanceID();
        return pathID;
    }
    // An object no file holds whose references are meant to be written as
    // none (the holder a scene is made below).
    void WriteReferencesAsNone(const Object& object) { m_WrittenAsNone.insert(object.GetInstanceID()); }
    // Appends bytes to the file's resource file (16-byte aligned) and
    // answers where they lie; false when the file would pass 4 GB.
    bool AddStreamedBytes(const std::vector<uint8_t>& bytes, StreamingInfo& info)
    {
        // Rounds the current size up to a multiple of 16: 20 bytes so far give (20 + 15) & ~15 =
        // 32, while 32 stay 32 and 0 stays 0.
        const size_t offset = (m_StreamedBytes.size() + 15) & ~size_t{15};
        // Offset and size are stored in 32 bits. The check comes before the buffer grows, so a
        // refused call leaves the buffer and the caller's info as they were.
        if (offset + bytes.size() > UINT32_MAX)
            return false;
        // Fills the gap up to the aligned offset with zeros; the insert below then starts exactly
        // at that offset.
        m_StreamedBytes.resize(offset, 0);
        m_StreamedBytes.insert(m_StreamedBytes.end(), bytes.begin(), bytes.end());
        info.offset = static_cast<uint32_t>(offset);
        info.size = static_cast<uint32_t>(bytes.size());
        info.path = GetResourceFileName().c_str();
        return true;
    }
    // Goes through the StreamingInfo overload, so that alignment and size limit are kept in one
    // place. On failure the resource keeps its old values.
    bool AddStreamedBytes(const std::vector<uint8_t>& bytes, StreamedResource& resource)
    {
        StreamingInfo info;
        if (!AddStreamedBytes(bytes, info))
            return false;
        resource.m_Source = info.path;
        resource.m_Offset = info.offset;
        resource.m_Size = info.size;
        return true;
    }
    std::string GetResourceFileName() const { return m_Name + kResourceFileExtension; }
    // The resource file, when an object keeps bytes there.
    bool HasResourceFile() const { return !m_StreamedBytes.empty(); }
    MadeFile WriteResourceFile() const
    {
        MadeFile file;
        file.name = GetResourceFileName();
        file.bytes.assign(m_StreamedBytes.data(), m_StreamedBytes.data() + m_StreamedBytes.size());
        return file;
    }
    bool IsEmpty() const { return m_Objects.empty(); }
    // A linear search over the placed objects. MakeAssets asks it only for ids that a kind gives
    // explicitly, since counted ids cannot collide with earlier ones.
    bool HasPathID(int64_t pathID) const
    {
        for (const PlacedObject& entry : m_Objects)
            if (entry.pathID == pathID)
                return true;
        return false;
    }
    // References from this file to the objects of another, which the player
    // finds under the external name (the file's own name by default).
    void Reference(const FileLayout& other, const char* externalName = nullptr)
    {
        // The external name is what gets stored in the file. The built-in resources pass
        // kBuiltinResourcesPath here, while the file itself is written under another name.
        const int32_t fileID = m_Writer.AddExternal(externalName != nullptr ? externalName : other.m_Name.c_str());
        // Maps the objects the other layout holds at this moment. One placed there afterwards
        // stays unmapped, and a reference to it makes Write fail, so the other layout has to be
        // filled first.
        for (const PlacedObject& entry : other.m_Objects)
            m_Writer.MapInstanceID(entry.object->GetInstanceID(), fileID, entry.pathID);
    }
    // Writes the file; false, with the first reference this file cannot
    // express, when an object refers to one placed in no file this one
    // references (the player would read it as null).
    bool Write(MadeFile& file, std::string& error)
    {
        // Gives each script one script type per file, however many components use it: ten
        // components of one class share a single index.
        std::map<InstanceID, int16_t> scriptTypes;
        for (const PlacedObject& entry : m_Objects)
        {
            if (entry.script != kInstanceIDNone)
            {
                auto found = scriptTypes.find(entry.script);
                if (found == scriptTypes.end())
                {
                    // The script must already have a local identifier, which comes from placing it
                    // here or from Reference. Scenes get theirs from referencing the global
                    // assets, where MakeScripts puts the script assets.
                    const LocalSerializedObjectIdentifier script = m_Writer.InstanceIDToLocalIdentifier(entry.script);
                    const int32_t index = m_Writer.AddScriptType(script.localSerializedFileIndex, script.localIdentifierInFile);
                    found = scriptTypes.emplace(entry.script, static_cast<int16_t>(index)).first;
                }
                m_Writer.AddObject(entry.pathID, *entry.object, kReadWriteFromSerializedFile, found->second);
            }
            else if (entry.writeBinaryForm)
                m_Writer.AddObject(entry.pathID, *entry.object, entry.writeBinaryForm);
            else
                m_Writer.AddObject(entry.pathID, *entry.object);
        }
        // Asked for after the loop above, when every object has been added. References to objects
        // passed to WriteReferencesAsNone are expected and drop out; what remains would silently
        // become null in the player.
        std::vector<SerializedFileWriter::UnmappedReference> lost;
        for (const SerializedFileWriter::UnmappedReference& unmapped : m_Writer.UnmappedReferences())
            if (m_WrittenAsNone.count(unmapped.referenced) == 0)
                lost.push_back(unmapped);
        if (!lost.empty())
        {
            error = DescribeObject(lost.front().referrer) + " (path id " + std::to_string(lost.front().referrerPathID) + ") refers to " +
                    DescribeObject(lost.front().referenced) + ", which lies in no file this one can refer to; it would be read as null";
            // The message names the first lost reference in full and only counts the others: three
            // lost ones end in "(2 more such references)".
            if (lost.size() > 1)
                error += " (" + std::to_string(lost.size() - 1) + " more such references)";
            return false;
        }
        // Reached only when no reference is lost, so a failing Write leaves the file untouched.
        file.name = m_Name;
        m_Writer.Write(file.bytes);
        return true;
    }

private:
    // The class and name of an object, and its game object's for a component.
    static std::string DescribeObject(InstanceID instanceID)
    {
        const Object* object = InstanceIDToObjectNoLoad(instanceID);
        // A reference can outlive its target, and then the id is all that is left to report.
        if (object == nullptr)
            return "an object that no longer exists (instance id " + std::to_string(instanceID) + ")";
        return std::string(object->GetType()->GetName()) + " \"" + object->GetName() + "\"";
    }

    struct PlacedObject
    {
        int64_t pathID;
        Object* object;
        SerializedFileWriter::BinaryFormWriter writeBinaryForm;
        InstanceID script;
    };

    std::string m_Name;
    SerializedFileWriter m_Writer;
    std::vector<PlacedObject> m_Objects;
    std::vector<uint8_t> m_StreamedBytes;
    int64_t m_NextPathID = 1;
    std::set<InstanceID> m_WrittenAsNone;
};

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

class SceneObjects : public DescribedObjects
{
public:
    // Keeps a reference to the maker's asset map instead of a copy, so the map must outlive this
    // object. MakeScene creates one for each scene, which means that paths reach only the objects
    // of that scene.
    explicit SceneObjects(const std::map<std::string, Object*>& assets) : m_Assets(assets) {}

    GameObject* FindGameObject(const char* path) const override
    {
        // A null path is looked up as the empty string, because building a std::string from null
        // is undefined. An unknown path answers null and leaves the message to the caller.
        const auto found = m_Paths.find(path != nullptr ? path : "");
        return found != m_Paths.end() ? found->second : nullptr;
    }
    Object* FindAsset(const char* name) const override
    {
        const auto found = m_Assets.find(name != nullptr ? name : "");
        return found != m_Assets.end() ? found->second : nullptr;
    }
    // The first object of a path wins, as it does for a path look-up.
    void Add(const std::string& path, GameObject* gameObject) { m_Paths.emplace(path, gameObject); }

private:
    std::map<std::string, GameObject*> m_Paths;
    const std::map<std::string, Object*>& m_Assets;
};

// A reference in a component's field values names what it refers to: a game
// object of the scene by its path ({"gameObject": "Velto/Scene"}), a
// component of one ({"gameObject": "Velto/Scene", "component": "Class"}) or an
// asset by its name ({"asset": "..."}). Each becomes the instance id that the JSON
// reads of engine and managed objects take ({"m_FileID": id}).
bool ResolveDescribedReference(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator, const DescribedObjects& objects,
                               std::string& reason)
{
    // Arrays are resolved element by element, so a list field can mix references and plain values.
    // The first element that fails ends the walk.
    if (value.IsArray())
    {
        for (rapidjson::Value& element : value.GetArray())
            if (!ResolveDescribedReference(element, allocator, objects, reason))
                return false;
        return true;
    }
    // Numbers, strings, booleans and null hold no reference and stay as they are; a bare string is
    // never taken for a name.
    if (!value.IsObject())
        return true;
    // The form has to match exactly: two members, both strings. An object with any further member
    // is taken for a nested structure and walked at the bottom, where its strings stay strings.
    if (value.MemberCount() == 2 && value.HasMember("gameObject") && value.HasMember("component") && value["gameObject"].IsString() &&
        value["component"].IsString())
    {
        const char* path = value["gameObject"].GetString();
        const char* className = value["component"].GetString();
        // Looked up separately from the component, although FindDescribedComponent would answer
        // null in both cases, so that the message can tell a wrong path from a wrong class.
        if (objects.FindGameObject(path) == nullptr)
        {
            reason = "no game object of the scene has the path " + Quoted(path);
            return false;
        }
        Component* target = FindDescribedComponent(objects, path, className);
        if (target == nullptr)
        {
            reason = "the game object " + Quoted(path) + " has no component " + Quoted(className);
            return false;
        }
        // path and className point into this value's own strings. The look-up and the messages
        // that need them therefore come before the value is replaced.
        value.SetObject();
        // The id is widened to 64 bits for the JSON number. Strings and members added to the
        // document have to use the document's own allocator, which is why it is handed down
        // through the recursion.
        value.AddMember("m_FileID", rapidjson::Value(static_cast<int64_t>(target->GetInstanceID())), allocator);
        return true;
    }
    if (value.MemberCount() == 1 && (value.HasMember("gameObject") || value.HasMember("asset")) && value.MemberBegin()->value.IsString())
    {
        const bool gameObject = value.HasMember("gameObject");
        const char* name = value.MemberBegin()->value.GetString();
        // Game objects are searched only in this scene, assets across the whole description. An
        // asset name stands for the first object its entry made.
        Object* target = gameObject ? static_cast<Object*>(objects.FindGameObject(name)) : objects.FindAsset(name);
        if (target == nullptr)
        {
            reason = gameObject ? "no game object of the scene has the path " + Quoted(name) : "no asset is named " + Quoted(name);
            return false;
        }
        value.SetObject();
        value.AddMember("m_FileID", rapidjson::Value(static_cast<int64_t>(target->GetInstanceID())), allocator);
        return true;
    }
    // Any other object is a nested structure: {"target": {"asset": "Wall"}, "speed": 2} has the
    // target replaced and the speed kept.
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
        if (!ResolveDescribedReference(it->value, allocator, objects, reason))
            return false;
    return true;
}

bool ResolveDescribedReferences(const std::string& fields, const DescribedObjects& objects, std::string& resolved, std::string& member,
                                std::string& reason)
{
    rapidjson::Document document;
    document.Parse(fields.c_str(), fields.size());
    // member stays empty on this path, so the caller's message names the field values as a whole.
    // An empty text is a parse error too; ApplySceneFields therefore returns before it calls this.
    if (document.HasParseError() || !document.IsObject())
    {
        reason = "field values are a JSON object";
        return false;
    }
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it)
    {
        // Resolves in place in the parsed document. resolved is written only after every member
        // has succeeded, so a failure never hands on a half-resolved text.
        if (!ResolveDescribedReference(it->value, document.GetAllocator(), objects, reason))
        {
            // Names the top-level member even when the bad reference sits deeper: a fault in
            // {"targets": [{"asset": "X"}]} is reported as "targets".
            member = it->name.GetString();
            return false;
        }
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    resolved.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

// The work left to do on a component once the whole scene exists. MakeGameObject queues it, and
// MakeScene walks the queue twice: first for the script instances, then for the values.
struct PendingConfiguration
{
    // Points into the caller's description, which stays unchanged and alive while the maker runs.
    const ComponentDescription* description;
    // An id and not a pointer: constructors and configure callbacks run between queuing and use
    // and may remove a component, so each pass looks it up again.
    InstanceID component;
    std::string where;
};

class DataFolderMaker
{
public:
    // Both arguments are kept by reference and must outlive the maker; MakeDataFolderFiles
    // satisfies this because its maker is a local.
    DataFolderMaker(const DataFolderDescription& description, const std::string& source) : m_Description(description), m_Source(source) {}

    bool Make(ArchiveMode archive, std::vector<MadeFile>& files, std::string& error);

private:
    // Returns false so that a bool method can refuse in one statement: "return Refuse(...)".
    // MakeGameObject returns a pointer, so it calls this and then returns null. The text reads
    // "source: where: reason", for example "app.json: scenes[0].path: a scene needs a path".
    bool Refuse(const std::string& where, const std::string& reason)
    {
        m_Error = m_Source + ": " + where + ": " + reason;
        return false;
    }

    bool CheckDescription();
    bool ApplyFields(Object& object, const std::string& fields, const std::string& where)
    {
        // Used for the global managers, which are set up before any asset or scene exists. Names
        // in these fields are therefore not resolved as references.
        std::string member;
        std::string reason;
        if (fields.empty() || ApplyDescriptionFields(object, fields, member, reason))
            return true;
        return Refuse(member.empty() ? where : where + "." + member, reason);
    }
    // A scene's component or script: its references name game objects of the
    // scene and assets; apply reads the resolved values into the object.
    template <class Apply>
    bool ApplySceneFields(const std::string& fields, const SceneObjects& objects, const std::string& where, Apply&& apply)
    {
        // Having no field values is normal, and returning here keeps an empty text away from the
        // JSON parser.
        if (fields.empty())
            return true;
        std::string member;
        std::string reason;
        std::string resolved;
        // apply runs only if every reference was resolved. Both steps report through the same
        // member and reason, so one Refuse serves whichever of them failed. With the member
        // "target", the place becomes "....fields.target".
        if (ResolveDescribedReferences(fields, objects, resolved, member, reason) && apply(resolved, member, reason))
            return true;
        return Refuse(member.empty() ? where : where + "." + member, reason);
    }
    bool ApplyComponentFields(Component& component, const std::string& fields, const SceneObjects& objects, const std::string& where)
    {
        return ApplySceneFields(fields, objects, where,
                                [&](const std::string& resolved, std::string& member, std::string& reason)
                                { return ApplyDescriptionFields(component, resolved, member, reason); });
    }
    // Differs from the component version in what receives the values: these go to the managed
    // instance's fields, so SetUpScriptComponent has to have run for the behaviour.
    bool ApplyScriptFields(MonoBehaviour& behaviour, const std::string& fields, const SceneObjects& objects, const std::string& where)
    {
        return ApplySceneFields(fields, objects, where,
                                [&](const std::string& resolved, std::string& member, std::string& reason)
                                { return ApplyDescriptionScriptFields(behaviour, resolved, member, reason); });
    }
    bool MakeGlobalManagers(FileLayout& layout);
    void FillBuildSettings(BuildSettings& settings) const;
    static void FillScriptManagerAssemblies(MonoManager& manager);
    bool MakeScripts(FileLayout& globalAssets, PreloadData& preload);
    void CollectScriptUses(const GameObjectDescription& object, const std::string& where,
                           std::vector<std::pair<const ComponentDescription*, std::string>>& uses) const;
    bool SetUpScriptComponent(MonoBehaviour& behaviour, const ComponentDescription& description, const std::string& where);
    bool RunContextMenuEntries(MonoBehaviour& behaviour, const ComponentDescription& description, const std::string& where);
    bool ApplyManagerOverrides();
    // The graphics settings' built-in shader settings that name a made
    // shader: the motion vectors' and the screen-space shadows' (unless a
    // description turned them off or named its own).
    void NameBuiltinSettingShaders();
    bool MakeAssets(FileLayout& globalAssets, std::vector<std::unique_ptr<FileLayout>>& sharedAssets, FileLayout& builtinResources,
                    FileLayout& resources);
    // The file an entry's objects go to: its kind's, but a scene texture a
    // material names goes with the materials into the global assets, which
    // never refer to a scene's shared assets.
    AssetTarget EntryTarget(const AssetDescription& entry, const AssetKind& kind) const;
    bool ListResources();
    bool MakeScene(size_t index, FileLayout& layout);
    GameObject* MakeGameObject(const GameObjectDescription& description, const std::string& where, const std::string& path,
                               Transform& parent, FileLayout& layout, SceneObjects& objects, std::vector<PendingConfiguration>& pending);
    int TagNumber(const std::string& tag) const;

    const DataFolderDescription& m_Description;
    // The scenes' GI data folders, written loose after the other files.
    std::vector<MadeFile> m_GIDataFiles;
    const std::string& m_Source;
    std::string m_Error;
    // Destroys the made objects when the maker goes, not when Make returns. The maps below and
    // every FileLayout hold raw pointers that rely on this lifetime.
    MadeObjects m_Made;
    // Maps an entry's name to the first object it made. Field references, the built-in shader
    // settings and the preload lists all look assets up here.
    std::map<std::string, Object*> m_Assets;
    // The names of the built-in resources made so far.
    std::set<std::string> m_BuiltinNames;
    // The textures the description's materials name.
    std::set<std::string> m_MaterialTextures;
    // The script asset of each script class the description names.
    std::map<std::string, MonoScript*> m_Scripts;
    // What scripts load by path: the path and the objects of the entry (the
    // asset first).
    std::vector<std::pair<std::string, std::vector<Object*>>> m_Resources;
};

bool DataFolderMaker::CheckDescription()
{
    // Make calls this before it creates anything, so these refusals cost no engine objects. It
    // covers only the shape of scenes and boot options; names, indices and classes are checked
    // where they are used.
    if (m_Description.scenes.empty())
        return Refuse("scenes", "a Data folder needs at least one scene");
    for (size_t i = 0; i < m_Description.scenes.size(); ++i)
    {
        const SceneDescription& scene = m_Description.scenes[i];
        const std::string where = "scenes[" + std::to_string(i) + "]";
        if (scene.path.empty())
            return Refuse(where + ".path", "a scene needs a path");
        if (scene.roots.empty())
            return Refuse(where + ".objects", "the scene " + Quoted(scene.path) + " has no objects");
    }
    for (size_t i = 0; i < m_Description.bootOptions.size(); ++i)
    {
        const auto& option = m_Description.bootOptions[i];
        // The option becomes one line of the boot file, so a line break in either part would start
        // another option, and a '=' in the key would move the split. The value may contain '=':
        // "a" with "b=c" gives the line "a=b=c".
        if (option.first.empty() || option.first.find_first_of("=\n\r") != std::string::npos ||
            option.second.find_first_of("\n\r") != std::string::npos)
            return Refuse(option.first.empty() ? "boot[" + std::to_string(i) + "]" : "boot." + option.first,
                          "a boot option is one \"key=value\" line with a non-empty key");
    }
    return true;
}

bool DataFolderMaker::MakeGlobalManagers(FileLayout& layout)
{
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const Type* type = GetManagerSlotType(slot);
        // Slots whose type cannot be instantiated in this build are passed over. This leaves a gap
        // in the path ids and does not shift the later managers.
        if (type == nullptr || type->factory == nullptr || type->IsAbstract())
            continue;
        Object* manager = Object::CreateInstanceOfType(TypeOf<GameManager>(), type);
        if (manager == nullptr)
            return Refuse(kGlobalManagersFile,
                          "the manager " + Quoted(type->GetName()) + " of slot " + std::to_string(slot) + " could not be made");
        // Recorded right after creation, so that a refusal further down still has it deleted.
        m_Made.AddObject(manager);
        // Made managers fill the slots, so that the description's objects see
        // the project's tags and settings as the player will.
        SetManagerInSlot(slot, manager);
        if (manager->IsDerivedFrom<TagManager>())
        {
            TagManager& tags = static_cast<TagManager&>(*manager);
            // Gives the tag manager the names and numbers that TagNumber later looks up for the
            // scenes' game objects, so this has to happen before any scene is made.
            for (const ContentNames::NumberedName& tag : ContentNames::kTags)
                tags.SetTag(tag.number, tag.name);
            for (const ContentNames::NumberedName& layer : ContentNames::kLayers)
                tags.SetLayerName(layer.number, layer.name);
        }
        if (manager->IsDerivedFrom<BuildSettings>())
            FillBuildSettings(static_cast<BuildSettings&>(*manager));
        // Made data shows no splash screen unless its description turns it
        // on ("PlayerSettings": {"m_ShowVeltoSplashScreen": true}).
        if (manager->IsDerivedFrom<PlayerSettings>())
            static_cast<PlayerSettings&>(*manager).GetSplashScreen().m_ShowVeltoSplashScreen = false;
        // The six built-in levels with the class's current one: a manager as
        // made holds no level at all. Made data draws one sample a pixel
        // unless its description asks for more (a quality level of its own):
        // a multisampled display costs several times the frame on a
        // software renderer.
        if (manager->IsDerivedFrom<QualitySettings>())
        {
            manager->Reset();
            for (QualitySetting& level : static_cast<QualitySettings&>(*manager).GetLevels())
                level.antiAliasing = 0;
        }
        if (manager->IsDerivedFrom<MonoManager>())
            FillScriptManagerAssemblies(static_cast<MonoManager&>(*manager));
        // The path id follows from the slot and not from the order of placing: slot 0 is id 1 and
        // slot 4 is id 5, even if slot 3 was skipped.
        layout.Place(*manager, slot + 1);
    }
    // Comes last, so that a description's values win over the defaults set above, and an override
    // can find whichever manager it names.
    return ApplyManagerOverrides();
}

// The description's scenes in order, so that scene i is "level%d" with i, and
// this engine's version, which the player requires of the data. The app's
// behaviours take their touches as cursor messages, so the build asks for
// them.
void DataFolderMaker::FillBuildSettings(BuildSettings& settings) const
{
    settings.SetUsesOnMouseEvents(true);
    std::vector<core::string> scenes;
    for (const SceneDescription& scene : m_Description.scenes)
        scenes.push_back(core::string(scene.path.c_str()));
    settings.SetScenes(scenes);
    settings.SetVersion(GetEngineVersionString());
    // The graphics APIs a player started without one tries, in order:
    // OpenGL ES 3, then 2 (without a list the shell falls back to 2 alone).
    // Not the Metal device: here it is the memory-backed stand-in, which
    // draws no pixel on the screen.
    dynamic_array<int32_t> apis(kMemTempAlloc);
    apis.push_back(kGfxRendererOpenGLES3x);
    apis.push_back(kGfxRendererOpenGLES20);
    settings.SetGraphicsAPIs(apis);
}

// "VeltoEngine.dll" first, then the process's assemblies in their load order:
// what the player loads and resolves its scripts' classes in.
void DataFolderMaker::FillScriptManagerAssemblies(MonoManager& manager)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    dynamic_array<int32_t> types(kMemTempAlloc);
    names.push_back(core::string(kEngineAssembly));
    types.push_back(0);
    size_t count = 0;
    const managed::AssemblyRegistration* assemblies = GetScriptingAssemblyRegistrationList(count);
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = assemblies[i].fileName;
        // Drops unnamed and repeated assemblies. This also keeps the engine's assembly in its
        // first place if the process registers it as well, since it is already in the list.
        if (name == nullptr || name[0] == '\0' || std::find(names.begin(), names.end(), core::string(name)) != names.end())
            continue;
        names.push_back(core::string(name));
        // Names and types are parallel arrays, so each push to one needs a push to the other.
        // "VeltoEngine.UI.dll" has the prefix and gets the module type. "VeltoEngine.dll" has the
        // prefix too, but it keeps the 0 it was given above because the loop skips it as a repeat.
        types.push_back(std::strncmp(name, kEngineModulePrefix, std::strlen(kEngineModulePrefix)) == 0 ? kEngineModuleAssemblyType : 0);
    }
    manager.SetAssemblies(names, types);
}

void DataFolderMaker::CollectScriptUses(const GameObjectDescription& object, const std::string& where,
                                        std::vector<std::pair<const ComponentDescription*, std::string>>& uses) const
{
    // Lists an object's own components before those of its children. The text kept with each one
    // is its place in the description, for example
    // "scenes[0].objects[1].children[0].components[2]", and serves only the messages.
    for (size_t i = 0; i < object.components.size(); ++i)
        if (!object.components[i].script.empty())
            uses.emplace_back(&object.components[i], where + ".components[" + std::to_string(i) + "]");
    for (size_t i = 0; i < object.children.size(); ++i)
        CollectScriptUses(object.children[i], where + ".children[" + std::to_string(i) + "]", uses);
}

// The script asset of every script class the scenes use, in
// "globalgamemanagers.assets" and listed by its PreloadData and by the script
// manager; the managed runtime starts for them.
bool DataFolderMaker::MakeScripts(FileLayout& globalAssets, PreloadData& preload)
{
    std::vector<std::pair<const ComponentDescription*, std::string>> uses;
    for (size_t i = 0; i < m_Description.scenes.size(); ++i)
        for (size_t j = 0; j < m_Description.scenes[i].roots.size(); ++j)
            CollectScriptUses(m_Description.scenes[i].roots[j], "scenes[" + std::to_string(i) + "].objects[" + std::to_string(j) + "]", uses);
    // Without script components the managed runtime is not started, and the script manager is not
    // needed at all.
    if (uses.empty())
        return true;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return Refuse(uses.front().second + ".script", "script components need the script manager, which this build does not have");
    std::string reason;
    if (!StartBundleMakerScriptManager(reason))
        return Refuse(uses.front().second + ".script", reason);

    for (const auto& [component, where] : uses)
    {
        const std::string& name = component->script;
        // Many components may use one class; the script asset is made once, for the first of them.
        // The key is the name exactly as written, and scene components later look it up in the
        // same spelling.
        if (m_Scripts.count(name) != 0)
            continue;
        // The last dot separates namespace and class: "Game.UI.Panel" gives "Game.UI" and "Panel",
        // while "Panel" alone gives an empty namespace.
        const size_t dot = name.rfind('.');
        const std::string nameSpace = dot == std::string::npos ? std::string() : name.substr(0, dot);
        const std::string className = dot == std::string::npos ? name : name.substr(dot + 1);
        ScriptingClass klass = nullptr;
        std::string assemblies;
        // Assemblies are asked in the script manager's order and the first one that has the class
        // wins. The names gathered on the way are only for the message, which then lists every
        // assembly, because a failed search has gone through them all.
        for (size_t i = 0; i < manager->GetAssemblyCount() && klass == nullptr; ++i)
        {
            assemblies += (assemblies.empty() ? "" : ", ") + Quoted(manager->GetAssemblyNames()[i].c_str());
            if (ScriptingImage image = manager->GetAssemblyImage(static_cast<int>(i)))
                klass = GetScriptingClassFromName(image, nameSpace.c_str(), className.c_str());
        }
        if (klass == nullptr)
            return Refuse(where + ".script", "no assembly holds a class named " + Quoted(name) + "; the assemblies are " + assemblies);
        MonoScript* script = CreateMonoScriptForClass(klass);
        if (script == nullptr)
            return Refuse(where + ".script", "the script asset of " + Quoted(name) + " could not be made");
        // Comes before the kind check, so that a script asset refused there is still deleted with
        // the others.
        m_Made.AddObject(script);
        if (script->GetScriptKind() != kScriptKindBehaviour)
        {
            const core::string message = GetScriptKindMessage(script->GetScriptKind(), script->GetScriptFullClassName());
            return Refuse(where + ".script",
                          message.empty() ? Quoted(name) + " is a scriptable object, not a script component" : std::string(message.c_str()));
        }
        globalAssets.Place(*script);
        // The preload list is already placed in the global assets. It can still grow here because
        // layouts are serialized later, in Write.
        preload.m_Assets.push_back(PPtr<Object>(script));
        m_Scripts.emplace(name, script);
    }
    return true;
}

// Done once the scene's objects are active, so that the tool builds the
// instance (its constructor runs) without ever awakening it.
bool DataFolderMaker::RunContextMenuEntries(MonoBehaviour& behaviour, const ComponentDescription& description, const std::string& where)
{
    ScriptingObjectRef instance = behaviour.GetInstance();
    // Entries run in the order given, after the field values are in, so a method sees the
    // described values. An entry listed twice runs twice.
    for (size_t i = 0; i < description.contextMenu.size(); ++i)
    {
        const std::string& entry = description.contextMenu[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        const managed::Method* chosen = nullptr;
        std::string offered;
        // Searches the instance's own class first and then its parents, so an entry of a derived
        // class hides one of the same name in a base class.
        for (const managed::Class* klass = instance->GetClass(); klass != nullptr && chosen == nullptr; klass = klass->GetParent())
            for (const managed::Method* method : klass->GetMethods())
            {
                const managed::CustomAttribute* menu = method->FindAttribute(VeltoEngine::ContextMenu::StaticClass());
                // Methods with parameters are passed over even if they carry the attribute, since
                // the call below passes no arguments.
                if (menu == nullptr || method->GetParameterCount() != 0)
                    continue;
                if (entry == menu->text)
                {
                    chosen = method;
                    break;
                }
                // Collects the names that did not match. They are used only when nothing matches,
                // and by then the list covers the whole class chain.
                offered += (offered.empty() ? "" : ", ") + Quoted(menu->text);
            }
        if (chosen == nullptr)
            return Refuse(at, "the script class " + Quoted(description.script) + " has no context-menu entry " + Quoted(entry) +
                                  (offered.empty() ? std::string("; it has none") : "; its entries are " + offered));
        managed::Ref<managed::Exception> exception;
        // An exception of the managed method comes back through the last argument and turns into a
        // refusal, so the remaining entries do not run.
        managed::Invoke(chosen, instance.Get(), nullptr, &exception);
        if (exception)
            return Refuse(at, "the context-menu entry " + Quoted(entry) + " raised " + managed::String::ToUTF8(exception->ToString().Get()).c_str());
    }
    return true;
}

bool DataFolderMaker::SetUpScriptComponent(MonoBehaviour& behaviour, const ComponentDescription& description, const std::string& where)
{
    // at() finds the class because MakeScripts went through the same components of the same scenes
    // before any scene was made.
    const MonoScript* script = m_Scripts.at(description.script);
    behaviour.GetMonoBehaviourReference().SetScriptByInstanceID(behaviour, script->GetInstanceID(), nullptr);
    if (behaviour.GetInstance() == nullptr)
        return Refuse(where + ".script", "no instance of " + Quoted(description.script) + " could be made");
    return true;
}

bool DataFolderMaker::ApplyManagerOverrides()
{
    for (size_t i = 0; i < m_Description.managers.size(); ++i)
    {
        const ManagerOverride& entry = m_Description.managers[i];
        const std::string where = "managers." + entry.className;
        Object* manager = nullptr;
        // Matches the exact class name against what the slots hold, so a base class's name finds
        // nothing. The slots hold the managers that MakeGlobalManagers has just made.
        for (int slot = 0; slot < kGlobalManagerCount && manager == nullptr; ++slot)
        {
            Object* candidate = GetManagerFromSlot(slot);
            if (candidate != nullptr && entry.className == candidate->GetType()->GetName())
                manager = candidate;
        }
        if (manager == nullptr)
        {
            std::string names;
            for (int slot = 0; slot < kGlobalManagerCount; ++slot)
                if (Object* made = GetManagerFromSlot(slot))
                    names += (names.empty() ? "" : ", ") + Quoted(made->GetType()->GetName());
            return Refuse(where, "no manager of this build is named so; the managers are " + names);
        }
        // The callback runs before the JSON fields, so a field that both of them set ends with the
        // value from the JSON.
        if (entry.apply)
            entry.apply(*manager);
        if (!ApplyFields(*manager, entry.fields, where + ".fields"))
            return false;
    }
    return true;
}

void DataFolderMaker::NameBuiltinSettingShaders()
{
    // Runs after MakeAssets, which fills the map searched here, and before the global managers are
    // written, since it changes one of them.
    GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return;
    const std::pair<const char*, int> named[] = {{kMotionVectorShaderName, kBuiltinShaderMotionVectors},
                                                 {kScreenSpaceShadowsShaderName, kBuiltinShaderScreenSpaceShadows},
                                                 {kDeferredShadingShaderName, kBuiltinShaderDeferred},
                                                 {kDeferredReflectionsShaderName, kBuiltinShaderDeferredReflections},
                                                 {kLegacyDeferredShaderName, kBuiltinShaderLegacyDeferred},
                                                 {kLightHaloShaderName, kBuiltinShaderLightHalo},
                                                 {kLensFlareShaderName, kBuiltinShaderLensFlare}};
    for (const auto& [name, type] : named)
    {
        const auto made = m_Assets.find(name);
        // An asset may carry one of these names without being a shader; the type check keeps the
        // cast below valid.
        if (made == m_Assets.end() || made->second == nullptr || !made->second->IsDerivedFrom<Shader>())
            continue;
        BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(type);
        // Leaves alone a setting that is turned off or already names a shader, so the
        // description's overrides, applied earlier, keep precedence.
        if (setting.mode != BuiltinShaderSettings::kModeDisabled && setting.shader.GetInstanceID() == kInstanceIDNone)
            setting.shader = PPtr<Shader>(static_cast<Shader*>(made->second));
    }
}

int DataFolderMaker::TagNumber(const std::string& tag) const
{
    // A description without a tag means untagged, number 0. Otherwise the tag manager decides if
    // there is one, and the built-in table if not.
    if (tag.empty() || tag == ContentNames::kUntaggedTag)
        return 0;
    if (const TagManager* tags = GetTagManager())
        return tags->StringToTag(tag.c_str());
    for (const ContentNames::NumberedName& entry : ContentNames::kTags)
        if (tag == entry.name)
            return entry.number;
    // MakeGameObject takes a negative number as an unknown tag and refuses it before the cast to
    // an unsigned type.
    return -1;
}

AssetTarget DataFolderMaker::EntryTarget(const AssetDescription& entry, const AssetKind& kind) const
{
    // Depends on m_MaterialTextures, so MakeAssets fills that set before its first call. Make asks
    // again when it builds the preload lists and has to get the same answer, or an asset would be
    // listed for a file that does not hold it.
    if (kind.target == AssetTarget::kSceneSharedAssets && std::strcmp(kind.name, kTextureAssetKind) == 0 &&
        m_MaterialTextures.count(entry.name) != 0)
        return AssetTarget::kGlobalAssets;
    return kind.target;
}

namespace
{
// The names under "textures" of every material entry; entries that do not
// parse are left to the material kind to refuse.
std::set<std::string> TexturesNamedByMaterials(const DataFolderDescription& description)
{
    std::set<std::string> names;
    for (const AssetDescription& entry : description.assets)
    {
        // Goes through all entries before any asset is made, so a texture listed ahead of the
        // material that names it still lands in the right file.
        if (entry.kind != kMaterialAssetKind)
            continue;
        rapidjson::Document parameters;
        parameters.Parse(entry.parameters.c_str());
        if (parameters.HasParseError() || !parameters.IsObject() || !parameters.HasMember("textures") ||
            !parameters["textures"].IsObject())
            continue;
        // From {"textures": {"_MainTex": {"texture": "Wall"}}} this takes "Wall". Whether such an
        // asset exists is not checked here.
        for (const auto& property : parameters["textures"].GetObject())
            if (property.value.IsObject() && property.value.HasMember("texture") && property.value["texture"].IsString())
                names.insert(property.value["texture"].GetString());
    }
    return names;
}
} // namespace

bool DataFolderMaker::MakeAssets(FileLayout& globalAssets, std::vector<std::unique_ptr<FileLayout>>& sharedAssets,
                                 FileLayout& builtinResources, FileLayout& resources)
{
    m_MaterialTextures = TexturesNamedByMaterials(m_Description);
    for (size_t i = 0; i < m_Description.assets.size(); ++i)
    {
        const AssetDescription& entry = m_Description.assets[i];
        const std::string where = "assets[" + std::to_string(i) + "]";
        const AssetKind* kind = FindAssetKind(entry.kind);
        if (kind == nullptr)
            return Refuse(where + ".kind", "no asset kind is named " + Quoted(entry.kind) + "; the kinds are " + ListAssetKindNames());
        // Built-in resources are found by name and type, and the table names
        // several of them alike ("VeltoSplash-cube.png" is a texture and a
        // sprite): their entries may share a name with each other.
        const bool builtin = kind->target == AssetTarget::kBuiltinResources;
        // Two entries may share a name only if both make built-in resources. The map further down
        // keeps the first object under such a name, so a reference by name finds that one.
        if (entry.name.empty() || (m_Assets.count(entry.name) != 0 && !(builtin && m_BuiltinNames.count(entry.name) != 0)))
            return Refuse(where + ".name", builtin ? "a built-in resource needs a name no asset other than a built-in resource has"
                                                   : "an asset needs a name no other asset has");
        // An entry becomes a resource through its kind or by giving a resource path. Either way it
        // goes to the resources file, and the scene index is not looked at.
        const bool resource = kind->target == AssetTarget::kResources || !entry.resourcePath.empty();
        if (resource && kind->target == AssetTarget::kBuiltinResources)
            return Refuse(where + ".resource", "the kind " + Quoted(entry.kind) + " makes built-in resources, which scripts load by name");
        // Checked against the kind's own target, not EntryTarget, so a texture that moves to the
        // global assets still needs a valid scene. The test for a negative index comes before the
        // cast, which would turn it into a huge number.
        if (!resource && kind->target == AssetTarget::kSceneSharedAssets &&
            (entry.scene < 0 || static_cast<size_t>(entry.scene) >= sharedAssets.size()))
            return Refuse(where + ".scene", "no scene has the index " + std::to_string(entry.scene));
        for (size_t k = 0; k < entry.alsoScenes.size(); ++k)
        {
            const int other = entry.alsoScenes[k];
            const std::string at = where + ".alsoScenes[" + std::to_string(k) + "]";
            if (resource || kind->target != AssetTarget::kSceneSharedAssets)
                return Refuse(at, "only an asset of a scene's shared assets is shared with other scenes");
            // The asset's own scene is refused here because Make already lists the asset there; a
            // second entry would preload it twice and have the scene's file reference itself.
            if (other < 0 || static_cast<size_t>(other) >= sharedAssets.size() || other == entry.scene)
                return Refuse(at, "no scene other than the asset's own has the index " + std::to_string(other));
        }
        std::vector<BuiltAsset> made;
        std::string reason;
        const bool built = kind->build(entry, made, reason);
        // Done even when the build failed, so that objects made before the failure are deleted
        // with the rest.
        for (const BuiltAsset& asset : made)
            if (asset.object != nullptr)
                m_Made.AddObject(asset.object);
        if (!built)
            return Refuse(where, reason.empty() ? "the asset could not be made" : reason);
        // The first object stands for the entry: it goes under the entry's name and leads its
        // resource list, so it must exist. Later ones may be null and are skipped.
        if (made.empty() || made.front().object == nullptr)
            return Refuse(where, "the kind " + Quoted(entry.kind) + " made no object");
        const AssetTarget target = EntryTarget(entry, *kind);
        // Being a resource outranks the target. The scene index in the last branch was checked
        // above, as only an entry of the shared-assets kind gets there.
        FileLayout& layout = resource                                   ? resources
                             : target == AssetTarget::kBuiltinResources ? builtinResources
                             : target == AssetTarget::kGlobalAssets     ? globalAssets
                                                                        : *sharedAssets[static_cast<size_t>(entry.scene)];
        if (resource)
        {
            // An entry without a path of its own is listed under its name. The reference into the
            // vector is used only in this iteration, because a later emplace_back may move the
            // elements.
            std::vector<Object*>& objects = m_Resources.emplace_back(entry.resourcePath.empty() ? entry.name : entry.resourcePath,
                                                                     std::vector<Object*>())
                                                .second;
            for (const BuiltAsset& asset : made)
                if (asset.object != nullptr)
                    objects.push_back(asset.object);
        }
        for (const BuiltAsset& asset : made)
        {
            if (asset.object == nullptr)
                continue;
            // An id of 0 asks for the next free one and cannot collide. A given id can, with
            // another asset or with one counted earlier, and two objects under one path id would
            // make references ambiguous.
            if (asset.localID != 0 && layout.HasPathID(asset.localID))
                return Refuse(where,
                              "the local id " + std::to_string(asset.localID) + " of " + Quoted(layout.GetName()) + " is taken twice");
            // Stores the offset and size in the object itself, which has to happen before the
            // layout is serialized, as those values are part of the object's stored form.
            const bool placed = asset.streamData != nullptr       ? layout.AddStreamedBytes(asset.streamedBytes, *asset.streamData)
                                : asset.streamResource != nullptr ? layout.AddStreamedBytes(asset.streamedBytes, *asset.streamResource)
                                                                  : false;
            // placed is also false for an asset that has no streamed data, so only an asset that
            // brings bytes can fail here.
            if (!asset.streamedBytes.empty() && !placed)
                return Refuse(where, "the streamed bytes do not fit the resource file of " + Quoted(layout.GetName()));
            if (asset.script != nullptr)
                layout.PlaceScripted(*asset.object, *asset.script, asset.localID);
            else
                layout.Place(*asset.object, asset.localID, asset.writeBinaryForm);
        }
        m_Assets.emplace(entry.name, made.front().object);
        if (builtin)
            m_BuiltinNames.insert(entry.name);
    }
    return true;
}

// The made resource manager lists every resource under its path, the other
// objects of its entry as what it depends on.
bool DataFolderMaker::ListResources()
{
    if (m_Resources.empty())
        return true;
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return Refuse("assets", "this build has no resource manager to list resources in");
    for (const auto& [path, objects] : m_Resources)
    {
        // MakeAssets puts the entry's first object in the list and refuses an entry without one,
        // so front() exists. This changes the resource manager and therefore has to come before
        // the global managers are written.
        manager->AddResource(core::string(path.c_str()), objects.front());
        if (objects.size() > 1)
            manager->AddDependencies(objects.front(), std::vector<PPtr<Object>>(objects.begin() + 1, objects.end()));
    }
    return true;
}

GameObject* DataFolderMaker::MakeGameObject(const GameObjectDescription& description, const std::string& where, const std::string& path,
                                            Transform& parent, FileLayout& layout, SceneObjects& objects,
                                            std::vector<PendingConfiguration>& pending)
{
    // Checked before anything is created. A null return means that the error text is already set,
    // and callers pass it on without adding to it.
    if (description.layer < 0 || description.layer >= GameObject::kLayerCount)
    {
        Refuse(where + ".layer", "a layer is 0 to 31, not " + std::to_string(description.layer));
        return nullptr;
    }
    const int tag = TagNumber(description.tag);
    if (tag < 0)
    {
        Refuse(where + ".tag", "no tag is named " + Quoted(description.tag));
        return nullptr;
    }
    const char* const classNames[] = {description.rectTransform ? "RectTransform" : "Transform", nullptr};
    GameObject* gameObject = CreateGameObjectWithHideFlags(description.name.c_str(), false, kHideFlagsNone, classNames);
    if (gameObject == nullptr)
    {
        Refuse(where, "the game object could not be made");
        return nullptr;
    }
    Transform& transform = gameObject->GetTransform();
    // Parented first, and below a parent that hangs from the inactive holder; the local values
    // that follow are then relative to that parent.
    transform.SetParent(&parent, kLocalPositionStays);
    transform.SetLocalPosition(description.localPosition);
    transform.SetLocalRotation(description.localRotation);
    transform.SetLocalScale(description.localScale);
    if (description.rectTransform)
    {
        // The cast holds because the same condition chose "RectTransform" as the class above.
        // Inside this block "layout" is the rectangle's description and hides the file layout of
        // the same name.
        RectTransform& rect = static_cast<RectTransform&>(transform);
        const RectTransformDescription& layout = *description.rectTransform;
        rect.SetAnchorMin(layout.anchorMin);
        rect.SetAnchorMax(layout.anchorMax);
        rect.SetPivot(layout.pivot);
        rect.SetSizeDelta(layout.sizeDelta);
        rect.SetAnchoredPosition(layout.anchoredPosition);
    }
    gameObject->SetLayer(static_cast<uint32_t>(description.layer));
    gameObject->SetTag(static_cast<uint16_t>(tag));
    // Two siblings of the same name share a path. The first one keeps it, and the second can be
    // made but not named in a reference.
    objects.Add(path, gameObject);
    layout.Place(*gameObject);
    layout.Place(transform);

    for (size_t i = 0; i < description.components.size(); ++i)
    {
        const ComponentDescription& component = description.components[i];
        const std::string at = where + ".components[" + std::to_string(i) + "]";
        const bool scripted = !component.script.empty();
        if (scripted && !component.className.empty() && component.className != "MonoBehaviour")
        {
            Refuse(at + ".class", "a script component is a \"MonoBehaviour\", not " + Quoted(component.className));
            return nullptr;
        }
        // An empty class name is fine for a script component, whose type does not depend on it;
        // for any other component it has to name a concrete component class.
        const Type* type = scripted ? TypeOf<MonoBehaviour>() : FindTypeByName(component.className.c_str());
        if (type == nullptr || !type->IsDerivedFrom(TypeOf<Component>()) || type->IsAbstract() || type->factory == nullptr)
        {
            Refuse(at + ".class", Quoted(component.className) + " is not a component class of this build");
            return nullptr;
        }
        // Each game object already has its transform, so an entry that names the transform's class
        // configures the existing one. It was placed above and is not placed again.
        Component* made = &transform;
        if (!type->IsDerivedFrom(TypeOf<Transform>()))
        {
            core::string reason;
            made = AddComponentInternal(*gameObject, type, &reason);
            if (made == nullptr)
            {
                Refuse(at, reason.empty() ? std::string("the component could not be added") : std::string(reason.c_str()));
                return nullptr;
            }
            if (scripted)
                layout.PlaceScripted(*made, *m_Scripts.at(component.script));
            else
                layout.Place(*made);
        }
        else if (type != transform.GetType())
        {
            Refuse(at + ".class", "a game object has one Transform; " + Quoted(component.className) + " cannot replace it here");
            return nullptr;
        }
        // A script component is queued even without values, since its instance still has to be
        // built. The work waits because field values may name objects and components that come
        // later in the scene.
        if (component.configure || !component.fields.empty() || scripted)
            pending.push_back({&component, made->GetInstanceID(), at});
    }

    for (size_t i = 0; i < description.children.size(); ++i)
    {
        const GameObjectDescription& child = description.children[i];
        // Paths join names with '/': the child "Scene" of the root "Velto" is "Velto/Scene".
        if (MakeGameObject(child, where + ".children[" + std::to_string(i) + "]", path + "/" + child.name, transform, layout, objects,
                           pending) == nullptr)
            return nullptr;
    }
    // Sets the object's own active state once its components and children exist. The inactive
    // holder above it still keeps everything from running in the tool.
    if (description.active)
        gameObject->Activate();
    return gameObject;
}

bool DataFolderMaker::MakeScene(size_t index, FileLayout& layout)
{
    std::vector<Object*> levelManagers;
    for (int slot = kFirstLevelManagerSlot; slot < kManagerCount; ++slot)
    {
        const Type* type = GetManagerSlotType(slot);
        if (type == nullptr || type->factory == nullptr || type->IsAbstract())
            continue;
        Object* manager = Object::CreateInstanceOfType(TypeOf<GameManager>(), type);
        if (manager == nullptr)
            return Refuse(LevelFileName(index), "the level manager " + Quoted(type->GetName()) + " could not be made");
        m_Made.AddObject(manager);
        // Level managers take the first path ids of the level file, counted from 1 with no gap for
        // skipped slots. Unlike the global managers they are not put into the slots, since every
        // scene gets a set of its own.
        layout.Place(*manager);
        levelManagers.push_back(manager);
    }
    const SceneDescription& scene = m_Description.scenes[index];
    SceneObjects objects(m_Assets);
    std::vector<PendingConfiguration> pending;
    // The scene is made below an inactive holder that no file holds (a
    // reference to it is written as none), so that nothing of the scene comes
    // alive in the tool: script instances are built but never awakened, and
    // no component joins a manager.
    const char* const holderClasses[] = {"Transform", nullptr};
    GameObject* holder = CreateGameObjectWithHideFlags("", false, kHideFlagsNone, holderClasses);
    if (holder == nullptr)
        return Refuse(LevelFileName(index), "the scene could not be made");
    // The holder is the only record of the scene's objects, so it is registered before the first
    // of them is made.
    m_Made.AddRoot(holder);
    // The transforms of the root objects refer to the holder's transform as their parent. Without
    // these two lines Write would count them as lost references and refuse the level.
    layout.WriteReferencesAsNone(*holder);
    layout.WriteReferencesAsNone(holder->GetTransform());
    for (size_t i = 0; i < scene.roots.size(); ++i)
    {
        const GameObjectDescription& root = scene.roots[i];
        const std::string where = "scenes[" + std::to_string(index) + "].objects[" + std::to_string(i) + "]";
        if (MakeGameObject(root, where, root.name, holder->GetTransform(), layout, objects, pending) == nullptr)
            return false;
    }
    // Every script instance exists before any component is configured, so
    // that field values may name any script component of the scene.
    for (const PendingConfiguration& entry : pending)
    {
        // Looked up afresh in both passes, since script constructors and configure callbacks run
        // in between and could have removed it.
        Component* component = PPtr<Component>::FromInstanceID(entry.component).Get();
        if (component == nullptr)
            return Refuse(entry.where, "the component went before it was configured");
        if (!entry.description->script.empty() &&
            !SetUpScriptComponent(static_cast<MonoBehaviour&>(*component), *entry.description, entry.where))
            return false;
    }
    for (const PendingConfiguration& entry : pending)
    {
        Component* component = PPtr<Component>::FromInstanceID(entry.component).Get();
        if (component == nullptr)
            return Refuse(entry.where, "the component went before it was configured");
        const bool scripted = !entry.description->script.empty();
        // The order is callback, field values, context menu: JSON values win over the callback's,
        // and the menu methods run on a fully described component.
        if (entry.description->configure)
            entry.description->configure(*component, objects);
        if (scripted)
        {
            if (!ApplyScriptFields(static_cast<MonoBehaviour&>(*component), entry.description->fields, objects, entry.where + ".fields"))
                return false;
            if (!RunContextMenuEntries(static_cast<MonoBehaviour&>(*component), *entry.description, entry.where + ".contextMenu"))
                return false;
        }
        else if (!ApplyComponentFields(*component, entry.description->fields, objects, entry.where + ".fields"))
            return false;
    }
    for (const ManagerOverride& entry : scene.managers)
    {
        const std::string where = "scenes[" + std::to_string(index) + "].managers." + entry.className;
        // Only this scene's own managers are searched. A global manager's name is refused here and
        // belongs in the description's top-level overrides.
        const auto found = std::find_if(levelManagers.begin(), levelManagers.end(),
                                        [&](Object* manager) { return entry.className == manager->GetType()->GetName(); });
        if (found == levelManagers.end())
        {
            std::string names;
            for (Object* manager : levelManagers)
                names += (names.empty() ? "" : ", ") + Quoted(manager->GetType()->GetName());
            return Refuse(where, "no level manager of this build is named so; the level managers are " + names);
        }
        Object& manager = **found;
        if (entry.apply)
            entry.apply(manager);
        const auto apply = [&manager](const std::string& resolved, std::string& member, std::string& reason)
        { return ApplyDescriptionFields(manager, resolved, member, reason); };
        // Applied after the scene's objects are complete, and with references resolved, so a level
        // manager may name game objects of the scene as well as assets.
        if (!ApplySceneFields(entry.fields, objects, where + ".fields", apply))
            return false;
    }
    // Comes after the overrides, which may have changed the lightmap settings that this reads. The
    // files are added to m_GIDataFiles and stay outside the archive.
    for (Object* manager : levelManagers)
        if (manager->IsDerivedFrom<LightmapSettings>())
            MakeGIDataFolderFiles(static_cast<LightmapSettings*>(manager)->GetEnlightenSceneMapping(), GetSceneGIDataFolder(scene.path),
                                  m_GIDataFiles);
    return true;
}

bool DataFolderMaker::Make(ArchiveMode archive, std::vector<MadeFile>& files, std::string& error)
{
    files.clear();
    // Wrapped in a lambda so that every early return ends at the one place below that clears the
    // files and hands out the error.
    const bool made = [&]
    {
        if (!CheckDescription())
            return false;
        // Has to come before MakeAssets, which looks up each entry's kind.
        RegisterBuiltinAssetKinds();
        FileLayout globalManagers(kGlobalManagersFile);
        if (!MakeGlobalManagers(globalManagers))
            return false;

        // What start-up preloads: the start-up assets and the script assets.
        PreloadData* globalPreload = CreateObjectFromCode<PreloadData>();
        m_Made.AddObject(globalPreload);
        FileLayout globalAssets(kGlobalAssetsFile);
        // Placed first, with the fixed path id 1, in the global assets and in each scene's shared
        // assets. Its list is filled later, before the file is written.
        globalAssets.Place(*globalPreload, 1);

        std::vector<std::unique_ptr<FileLayout>> sharedAssets;
        std::vector<PreloadData*> scenePreloads;
        for (size_t i = 0; i < m_Description.scenes.size(); ++i)
        {
            sharedAssets.push_back(std::make_unique<FileLayout>(SharedAssetsFileName(i)));
            PreloadData* preload = CreateObjectFromCode<PreloadData>();
            m_Made.AddObject(preload);
            sharedAssets.back()->Place(*preload, 1);
            scenePreloads.push_back(preload);
        }
        FileLayout builtinResources(kBuiltinResourcesFile);
        FileLayout resources(kResourcesFile);
        // The assets come first, then the script assets, which take the path ids that follow in
        // the same file. Resources are listed last, once their objects exist. All of them must be
        // placed before any layout references these files.
        if (!MakeAssets(globalAssets, sharedAssets, builtinResources, resources) || !MakeScripts(globalAssets, *globalPreload) ||
            !ListResources())
            return false;
        NameBuiltinSettingShaders();
        // Per scene, the other scenes whose shared assets it reads.
        std::vector<std::set<size_t>> readsSharedAssetsOf(m_Description.scenes.size());
        for (size_t i = 0; i < m_Description.assets.size(); ++i)
        {
            const AssetDescription& entry = m_Description.assets[i];
            const AssetKind* kind = FindAssetKind(entry.kind);
            // Resources load when scripts ask for them, never with start-up
            // or a scene.
            if (kind == nullptr || !entry.resourcePath.empty())
                continue;
            // Entries for built-in resources match neither branch and are not preloaded; the same
            // holds for a resource kind that gives no path.
            const AssetTarget target = EntryTarget(entry, *kind);
            if (target == AssetTarget::kSceneSharedAssets)
            {
                scenePreloads[static_cast<size_t>(entry.scene)]->m_Assets.push_back(PPtr<Object>(m_Assets[entry.name]));
                for (const int other : entry.alsoScenes)
                {
                    scenePreloads[static_cast<size_t>(other)]->m_Assets.push_back(PPtr<Object>(m_Assets[entry.name]));
                    // An asset of scene 0 with "alsoScenes": [2] gives readsSharedAssetsOf[2] =
                    // {0}: level2 and sharedassets2.assets then both reference
                    // sharedassets0.assets. The set keeps one reference per file, however many
                    // assets are shared.
                    readsSharedAssetsOf[static_cast<size_t>(other)].insert(static_cast<size_t>(entry.scene));
                }
            }
            else if (target == AssetTarget::kGlobalAssets)
                globalPreload->m_Assets.push_back(PPtr<Object>(m_Assets[entry.name]));
        }

        // Resources refer to the files start-up opens and are referred to
        // from every file.
        const bool withResources = !resources.IsEmpty();
        auto referenceResources = [&](FileLayout& layout)
        {
            // An empty resources file is not written, so no other file may list it as an external.
            if (withResources)
                layout.Reference(resources);
        };
        globalManagers.Reference(globalAssets);
        globalManagers.Reference(builtinResources, kBuiltinResourcesPath);
        referenceResources(globalManagers);
        globalAssets.Reference(builtinResources, kBuiltinResourcesPath);
        referenceResources(globalAssets);
        auto writeLayout = [this, &files](FileLayout& layout)
        {
            MadeFile file;
            std::string reason;
            if (!layout.Write(file, reason))
                return Refuse(layout.GetName(), reason);
            files.push_back(std::move(file));
            // A layout's resource file directly follows it in the list, and exists only if some
            // object stored bytes there.
            if (layout.HasResourceFile())
                files.push_back(layout.WriteResourceFile());
            return true;
        };
        // Written only now because NameBuiltinSettingShaders, ListResources and the preload loop
        // have changed objects in these two files up to this point.
        if (!writeLayout(globalManagers) || !writeLayout(globalAssets))
            return false;
        if (withResources)
        {
            // Scenes' shared assets are not referenced here, so a resource that refers to one
            // makes Write refuse the file.
            resources.Reference(globalAssets);
            resources.Reference(builtinResources, kBuiltinResourcesPath);
            if (!writeLayout(resources))
                return false;
        }
        for (size_t i = 0; i < m_Description.scenes.size(); ++i)
        {
            FileLayout scene(LevelFileName(i));
            // Places the scene's objects. The references below are needed only for writing and can
            // follow it, but have to come before writeLayout.
            if (!MakeScene(i, scene))
                return false;
            scene.Reference(globalAssets);
            scene.Reference(*sharedAssets[i]);
            scene.Reference(builtinResources, kBuiltinResourcesPath);
            referenceResources(scene);
            for (const size_t other : readsSharedAssetsOf[i])
                scene.Reference(*sharedAssets[other]);
            if (!writeLayout(scene))
                return false;
            // The shared assets can refer to the global assets, the built-in resources, the
            // resources and the files of the scenes they borrow from, but not to objects of the
            // level itself.
            sharedAssets[i]->Reference(globalAssets);
            sharedAssets[i]->Reference(builtinResources, kBuiltinResourcesPath);
            referenceResources(*sharedAssets[i]);
            for (const size_t other : readsSharedAssetsOf[i])
                sharedAssets[i]->Reference(*sharedAssets[other]);
            if (!writeLayout(*sharedAssets[i]))
                return false;
        }
        // Written without any reference to other files, so a built-in resource may refer only to
        // other built-in resources.
        return writeLayout(builtinResources);
    }();
    if (!made)
    {
        // Files written before the failure are dropped, so the caller gets either a complete set
        // or none.
        files.clear();
        error = m_Error;
        return false;
    }

    MadeFile boot;
    boot.name = kBootConfigFile;
    for (const auto& option : m_Description.bootOptions)
    {
        // The option "wait" with the value "1" becomes the line "wait=1". CheckDescription has
        // already refused line breaks. Without options the file is still made, but empty.
        const std::string line = option.first + "=" + option.second + "\n";
        boot.bytes.insert(boot.bytes.end(), reinterpret_cast<const uint8_t*>(line.data()),
                          reinterpret_cast<const uint8_t*>(line.data()) + line.size());
    }
    if (archive == ArchiveMode::kNone)
    {
        files.push_back(std::move(boot));
        // Moves the files out of the maker, so Make is meant to run once per maker.
        for (MadeFile& file : m_GIDataFiles)
            files.push_back(std::move(file));
        return true;
    }

    ArchiveWriter writer;
    for (const MadeFile& file : files)
    {
        // The length is compared first, so that the subtraction cannot wrap for a short name.
        // "sharedassets0.assets.resS" counts as a resource file and gets no flag; every other file
        // at this point is a serialized one.
        const bool resourceFile = file.name.size() > std::strlen(kResourceFileExtension) &&
                                  file.name.compare(file.name.size() - std::strlen(kResourceFileExtension), std::string::npos,
                                                    kResourceFileExtension) == 0;
        writer.AddFile(file.name.c_str(), file.bytes.data(), file.bytes.size(), resourceFile ? 0u : kArchiveNodeSerializedFile);
    }
    ArchiveWriter::Options options;
    // The player checks the data against the hash before it reads from it.
    options.withDataHash = true;
    switch (archive)
    {
    case ArchiveMode::kLz4:
        options.blockCompression = kArchiveCompressionLz4;
        break;
    case ArchiveMode::kLz4HC:
        options.blockCompression = kArchiveCompressionLz4HC;
        break;
    case ArchiveMode::kLzma:
        options.blockCompression = kArchiveCompressionLzma;
        break;
    // Takes the stored mode. kNone has already returned above.
    default:
        options.blockCompression = kArchiveCompressionNone;
        break;
    }
    // The block table is chosen apart from the data: only the stored mode leaves it uncompressed,
    // and the LZMA mode still packs it with LZ4.
    options.blockInfoCompression = archive == ArchiveMode::kStored ? kArchiveCompressionNone : kArchiveCompressionLz4;
    MadeFile packed;
    packed.name = kDataArchiveFile;
    if (!writer.Write(options, packed.bytes))
    {
        files.clear();
        error = m_Source + ": " + kDataArchiveFile + ": the archive could not be written";
        return false;
    }
    // The loose files are dropped only after the archive has been written from their bytes.
    files.clear();
    files.push_back(std::move(packed));
    files.push_back(std::move(boot));
    for (MadeFile& file : m_GIDataFiles)
        files.push_back(std::move(file));
    return true;
}
} // namespace

Component* FindDescribedComponent(const DescribedObjects& objects, const char* path, const char* className)
{
    GameObject* gameObject = objects.FindGameObject(path);
    if (gameObject == nullptr || className == nullptr)
        return nullptr;
    const std::string name = className;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        // The first match in component order wins, so a second component of the same class cannot
        // be reached. "MonoBehaviour" matches the first script component, whatever its class.
        if (name == component.GetType()->GetName())
            return &component;
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        // Reads the script reference that SetUpScriptComponent sets. MakeScene does that for all
        // script components before it resolves any field value.
        const ManagedMonoBehaviourRef& script = static_cast<MonoBehaviour&>(component).GetMonoBehaviourReference();
        // Accepts the name with or without its namespace: "Game.UI.Panel" and "Panel" both find
        // that script.
        if (name == script.GetScriptFullClassName().c_str() || name == script.GetScriptClassName().c_str())
            return &component;
    }
    return nullptr;
}

bool MakeDataFolderFiles(const DataFolderDescription& description, const std::string& source, ArchiveMode archive,
                         std::vector<MadeFile>& files, std::string& error)
{
    // The maker's destructor deletes the engine objects and restores the manager slots, on success
    // and on failure. files and error belong to the caller and hold plain bytes and text by then.
    DataFolderMaker maker(description, source);
    return maker.Make(archive, files, error);
}
