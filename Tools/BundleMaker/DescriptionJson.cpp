/*
 * Turns the JSON text of a data folder description into the C++ model, refusing the first thing
 * that does not fit. The file reader loads the bytes and hands them to the parser, which builds a
 * RapidJSON document and lets a reader class walk it from the top: scenes, then managers, boot
 * options and assets. Each step of the walk gets the JSON path of its value, so a refusal can name
 * the exact place, and false travels straight back up. Field values and an asset's own members are
 * not interpreted here but kept as JSON text for later stages. A failed parse leaves the
 * description empty, with one line in the error.
 */
#include "Tools/BundleMaker/DescriptionJson.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "App/Shared/ContentNames.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"

namespace
{
using JsonValue = rapidjson::Value;

// Deeper hierarchies are refused rather than walked.
constexpr int kMaximumHierarchyDepth = 1000;

// Walks one parsed document and keeps the text of the refusal that stopped it. The read methods
// return false as soon as something is refused, and their callers pass that on without reading
// further, so the output may be half filled by then. Clearing it is left to
// ParseDataFolderDescriptionJson.
class DescriptionReader
{
public:
    // Only a reference to the source name is kept, so the string passed in must outlive the
    // reader.
    explicit DescriptionReader(const std::string& source) : m_Source(source) {}

    bool Read(const JsonValue& root, DataFolderDescription& description);
    const std::string& GetError() const { return m_Error; }

private:
    // Returns false so that a caller can refuse and leave in one statement. A later call replaces
    // the earlier text, which lets an outer method put its own reason over that of an inner one,
    // as ReadAsset does for "kind". A typical result is "a.json: scenes[0].objects[2].active: true
    // or false is expected here".
    bool Refuse(const std::string& where, const std::string& reason)
    {
        m_Error = m_Source + ": " + where + ": " + reason;
        return false;
    }
    // Refuses members outside the list and names that appear twice.
    bool CheckMembers(const JsonValue& object, const std::string& where, std::initializer_list<const char*> members);
    bool ReadString(const JsonValue& value, const std::string& where, std::string& out);
    bool ReadFloats(const JsonValue& value, const std::string& where, float* out, unsigned count);
    bool ReadRectTransform(const JsonValue& value, const std::string& where, GameObjectDescription& out);
    bool ReadGameObject(const JsonValue& value, const std::string& where, GameObjectDescription& out, int depth,
                        const std::string& parentPath);
    bool ReadFigure(const JsonValue& value, const std::string& where, GameObjectDescription& out);
    bool ReadScene(const JsonValue& value, const std::string& where, SceneDescription& out);
    bool ReadManagers(const JsonValue& value, const std::string& where, std::vector<ManagerOverride>& out);
    bool ReadAsset(const JsonValue& value, const std::string& where, AssetDescription& out);
    bool ReadBoot(const JsonValue& value, DataFolderDescription& description);

    const std::string& m_Source;
    std::string m_Error;
};

// Writes a value back to compact JSON by replaying it into a writer. The string is built from
// pointer and size, so its length does not depend on a search for the terminator.
std::string JsonText(const JsonValue& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ListNames(std::initializer_list<const char*> names)
{
    std::string list;
    for (const char* name : names)
        list += std::string(list.empty() ? "" : ", ") + "\"" + name + "\"";
    return list;
}

// Doubles as the type check: a value that is no object is refused here, so callers may use
// HasMember and the index operator right after it succeeds.
bool DescriptionReader::CheckMembers(const JsonValue& object, const std::string& where, std::initializer_list<const char*> members)
{
    if (!object.IsObject())
        return Refuse(where, "an object is expected here");
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        bool known = false;
        for (const char* member : members)
            known = known || name == member;
        if (!known)
            return Refuse(where + "." + name, "unknown member; the members here are " + ListNames(members));
        // Compares with the members before this one only, so a pair is reported at its second
        // occurrence. RapidJSON keeps both members of a repeated name while a lookup yields just
        // one, so without this check the other value would be dropped silently.
        for (auto other = object.MemberBegin(); other != it; ++other)
            if (name == other->name.GetString())
                return Refuse(where + "." + name, "the member appears twice");
    }
    return true;
}

bool DescriptionReader::ReadString(const JsonValue& value, const std::string& where, std::string& out)
{
    if (!value.IsString())
        return Refuse(where, "a string is expected here");
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

// Demands exactly count numbers, and out must have room for them. Elements are stored as they are
// checked: [1, "a", 3] writes the first float and is then refused at index 1, so out is of use
// only after true.
bool DescriptionReader::ReadFloats(const JsonValue& value, const std::string& where, float* out, unsigned count)
{
    if (!value.IsArray() || value.Size() != count)
        return Refuse(where, "an array of " + std::to_string(count) + " numbers is expected here");
    for (unsigned i = 0; i < count; ++i)
    {
        if (!value[i].IsNumber() || !std::isfinite(value[i].GetDouble()))
            return Refuse(where + "[" + std::to_string(i) + "]", "a finite number is expected here");
        out[i] = static_cast<float>(value[i].GetDouble());
    }
    return true;
}

bool DescriptionReader::ReadRectTransform(const JsonValue& value, const std::string& where, GameObjectDescription& out)
{
    if (!CheckMembers(value, where, {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"}))
        return false;
    // Starts from the defaults of the description, so a member left out keeps its default. The
    // result reaches the object only after all given members were read, and even an empty JSON
    // object sets a rectTransform.
    RectTransformDescription layout;
    const std::pair<const char*, Vector2f*> members[] = {{"anchorMin", &layout.anchorMin},
                                                         {"anchorMax", &layout.anchorMax},
                                                         {"anchoredPosition", &layout.anchoredPosition},
                                                         {"sizeDelta", &layout.sizeDelta},
                                                         {"pivot", &layout.pivot}};
    // Reading two floats from the address of x relies on y following it directly in Vector2f. The
    // same layout assumption carries the three-float reads of position and scale in
    // ReadGameObject.
    for (const auto& [name, field] : members)
        if (value.HasMember(name) && !ReadFloats(value[name], where + "." + name, &field->x, 2))
            return false;
    out.rectTransform = layout;
    return true;
}

// The described bone of a figure, found by name below the object.
GameObjectDescription* FindFigureBone(GameObjectDescription& object, const std::string& name)
{
    // Searches depth first: a child is compared before its own descendants, and these before its
    // next sibling. With equal names the first one in that order wins. The object itself is not
    // compared. The pointer leads into the children vectors, so it holds only while these are not
    // changed.
    for (GameObjectDescription& child : object.children)
    {
        if (child.name == name)
            return &child;
        if (GameObjectDescription* found = FindFigureBone(child, name))
            return found;
    }
    return nullptr;
}

// Expects out to hold the made figure already, since bones are looked up in its children and
// adjusted in place. Bones not named keep the rotation they were made with.
bool DescriptionReader::ReadFigure(const JsonValue& value, const std::string& where, GameObjectDescription& out)
{
    // The value true asks for the figure as made. The value false is not a way to switch it off:
    // it falls through to the next check and is refused there.
    if (value.IsBool() && value.GetBool())
        return true;
    if (!value.IsObject())
        return Refuse(where, "true or an object of the figure's bones is expected here");
    if (!CheckMembers(value, where, {"bones"}))
        return false;
    if (!value.HasMember("bones"))
        return true;
    const JsonValue& bones = value["bones"];
    if (!bones.IsObject())
        return Refuse(where + ".bones", "an object of bone names is expected here");
    // Bone names are data, not a fixed list, so CheckMembers cannot judge them; the lookup in the
    // figure does. A bone given as an empty object passes and changes nothing.
    for (auto member = bones.MemberBegin(); member != bones.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        const std::string at = where + ".bones." + name;
        GameObjectDescription* bone = FindFigureBone(out, name);
        if (bone == nullptr)
            return Refuse(at, "the figure has no bone \"" + name + "\"");
        if (!CheckMembers(member->value, at, {"rotation"}))
            return false;
        if (member->value.HasMember("rotation"))
        {
            float rotation[4];
            if (!ReadFloats(member->value["rotation"], at + ".rotation", rotation, 4))
                return false;
            bone->localRotation = Quaternionf(rotation[0], rotation[1], rotation[2], rotation[3]);
        }
    }
    return true;
}

bool DescriptionReader::ReadGameObject(const JsonValue& value, const std::string& where, GameObjectDescription& out, int depth,
                                       const std::string& parentPath)
{
    // ReadScene starts the roots at depth 1, so 1000 levels are accepted and level 1001 is
    // refused. The limit bounds the recursion of this method, one call per level.
    if (depth > kMaximumHierarchyDepth)
        return Refuse(where, "the hierarchy is deeper than " + std::to_string(kMaximumHierarchyDepth) + " levels");
    if (!CheckMembers(value, where,
                      {"name", "tag", "layer", "active", "position", "rotation", "scale", "rectTransform", "figure", "components", "children"}))
        return false;
    if (value.HasMember("name") && !ReadString(value["name"], where + ".name", out.name))
        return false;
    // Slash-separated names from the root down, passed on as the parent path of the children:
    // "Arm" below "Root" gives "Root/Arm". It needs the name, which is why that is read first.
    const std::string path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
    if (value.HasMember("figure"))
    {
        // The made mannequin: its renderer and bones, the described
        // components after the renderer.
        if (value.HasMember("children"))
            return Refuse(where + ".figure", "a figure's children are its bones");
        // The next line replaces the whole object, so the name read above is copied first and
        // handed to the maker. For the same reason tag, layer, transform and components must be
        // read after this block, or the figure would overwrite them. Read later, they override
        // what the figure brought.
        const std::string name = out.name;
        out = MakeFigureObjectDescription(name, parentPath);
        if (!ReadFigure(value["figure"], where + ".figure", out))
            return false;
    }
    if (value.HasMember("tag") && !ReadString(value["tag"], where + ".tag", out.tag))
        return false;
    if (value.HasMember("layer"))
    {
        const JsonValue& layer = value["layer"];
        if (layer.IsInt())
            out.layer = layer.GetInt();
        else if (layer.IsString())
        {
            // A layer name is looked up in the table, with -1 standing for not found until an
            // entry matches. That value never leaves a successful read, because the check below
            // the loop refuses it.
            out.layer = -1;
            for (const ContentNames::NumberedName& entry : ContentNames::kLayers)
                if (std::string(entry.name) == layer.GetString())
                    out.layer = entry.number;
            if (out.layer < 0)
                return Refuse(where + ".layer", std::string("no layer is named \"") + layer.GetString() + "\"");
        }
        else
            return Refuse(where + ".layer", "a layer number or name is expected here");
    }
    if (value.HasMember("active"))
    {
        if (!value["active"].IsBool())
            return Refuse(where + ".active", "true or false is expected here");
        out.active = value["active"].GetBool();
    }
    if (value.HasMember("position") && !ReadFloats(value["position"], where + ".position", &out.localPosition.x, 3))
        return false;
    if (value.HasMember("scale") && !ReadFloats(value["scale"], where + ".scale", &out.localScale.x, 3))
        return false;
    if (value.HasMember("rotation"))
    {
        // The four numbers, in the order x, y, z, w, are collected in an array first, so the
        // quaternion is only built once all of them proved to be finite numbers.
        float rotation[4];
        if (!ReadFloats(value["rotation"], where + ".rotation", rotation, 4))
            return false;
        out.localRotation = Quaternionf(rotation[0], rotation[1], rotation[2], rotation[3]);
    }
    if (value.HasMember("rectTransform") && !ReadRectTransform(value["rectTransform"], where + ".rectTransform", out))
        return false;
    if (value.HasMember("components"))
    {
        const JsonValue& components = value["components"];
        if (!components.IsArray())
            return Refuse(where + ".components", "an array is expected here");
        for (unsigned i = 0; i < components.Size(); ++i)
        {
            const std::string at = where + ".components[" + std::to_string(i) + "]";
            if (!CheckMembers(components[i], at, {"class", "script", "fields", "contextMenu"}))
                return false;
            ComponentDescription component;
            // The script is read before the class because it decides whether the class may be
            // missing. An empty script string counts as none, so such a component still needs its
            // "class".
            if (components[i].HasMember("script") && !ReadString(components[i]["script"], at + ".script", component.script))
                return false;
            if (!components[i].HasMember("class") && component.script.empty())
                return Refuse(at, "a component needs its \"class\" (or a script component its \"script\")");
            if (components[i].HasMember("class") && !ReadString(components[i]["class"], at + ".class", component.className))
                return false;
            if (components[i].HasMember("fields"))
            {
                if (!components[i]["fields"].IsObject())
                    return Refuse(at + ".fields", "an object is expected here");
                // Only the object form is checked here. The fields stay JSON text, since their
                // names can be checked only against the type tree of the engine object.
                component.fields = JsonText(components[i]["fields"]);
            }
            if (components[i].HasMember("contextMenu"))
            {
                const JsonValue& entries = components[i]["contextMenu"];
                if (component.script.empty())
                    return Refuse(at + ".contextMenu", "only a script component has context-menu entries");
                if (!entries.IsArray())
                    return Refuse(at + ".contextMenu", "an array of entry names is expected here");
                for (unsigned e = 0; e < entries.Size(); ++e)
                {
                    std::string entry;
                    if (!ReadString(entries[e], at + ".contextMenu[" + std::to_string(e) + "]", entry))
                        return false;
                    component.contextMenu.push_back(std::move(entry));
                }
            }
            // Appends rather than replaces, which keeps the renderer of a figure in front of the
            // described components.
            out.components.push_back(std::move(component));
        }
    }
    if (value.HasMember("children"))
    {
        const JsonValue& children = value["children"];
        if (!children.IsArray())
            return Refuse(where + ".children", "an array is expected here");
        for (unsigned i = 0; i < children.Size(); ++i)
        {
            GameObjectDescription child;
            // The child is filled in a local and moved into the parent only after its whole
            // subtree was read. A figure does not get here with children of its own, as that
            // combination was refused above.
            if (!ReadGameObject(children[i], where + ".children[" + std::to_string(i) + "]", child, depth + 1, path))
                return false;
            out.children.push_back(std::move(child));
        }
    }
    return true;
}

bool DescriptionReader::ReadScene(const JsonValue& value, const std::string& where, SceneDescription& out)
{
    if (!CheckMembers(value, where, {"path", "objects", "managers"}))
        return false;
    if (!value.HasMember("path"))
        return Refuse(where, "a scene needs its \"path\"");
    if (!ReadString(value["path"], where + ".path", out.path))
        return false;
    // Missing, not an array and empty share one reason. The order of the tests matters: indexing a
    // member that does not exist is not allowed in RapidJSON, and Empty needs an array.
    if (!value.HasMember("objects") || !value["objects"].IsArray() || value["objects"].Empty())
        return Refuse(where + ".objects", "a scene needs an array of at least one object");
    const JsonValue& objects = value["objects"];
    for (unsigned i = 0; i < objects.Size(); ++i)
    {
        GameObjectDescription object;
        // A root has depth 1 and an empty parent path, so its own path is just its name.
        if (!ReadGameObject(objects[i], where + ".objects[" + std::to_string(i) + "]", object, 1, ""))
            return false;
        out.roots.push_back(std::move(object));
    }
    if (value.HasMember("managers") && !ReadManagers(value["managers"], where + ".managers", out.managers))
        return false;
    return true;
}

// Serves both the managers of one scene and those of the whole folder. Manager names are not
// compared with a list here; each is stored as the class name with its field values as JSON text,
// in document order.
bool DescriptionReader::ReadManagers(const JsonValue& value, const std::string& where, std::vector<ManagerOverride>& out)
{
    if (!value.IsObject())
        return Refuse(where, "an object of manager names is expected here");
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        const std::string name = it->name.GetString();
        if (!it->value.IsObject())
            return Refuse(where + "." + name, "an object of field values is expected here");
        ManagerOverride entry;
        entry.className = name;
        entry.fields = JsonText(it->value);
        out.push_back(std::move(entry));
    }
    return true;
}

bool DescriptionReader::ReadAsset(const JsonValue& value, const std::string& where, AssetDescription& out)
{
    if (!value.IsObject())
        return Refuse(where, "an object is expected here");
    // A missing kind and one that is no string both end in this reason, which replaces the more
    // general text ReadString may have set. The name below is treated alike.
    if (!value.HasMember("kind") || !ReadString(value["kind"], where + ".kind", out.kind))
        return Refuse(where + ".kind", "an asset needs its \"kind\" (a string)");
    if (!value.HasMember("name") || !ReadString(value["name"], where + ".name", out.name))
        return Refuse(where + ".name", "an asset needs its \"name\" (a string)");
    if (value.HasMember("scene"))
    {
        if (!value["scene"].IsInt())
            return Refuse(where + ".scene", "a scene index is expected here");
        out.scene = value["scene"].GetInt();
    }
    if (value.HasMember("resource") && (!ReadString(value["resource"], where + ".resource", out.resourcePath) || out.resourcePath.empty()))
        return Refuse(where + ".resource", "a resource path (a non-empty string) is expected here");
    if (value.HasMember("alsoScenes"))
    {
        const JsonValue& scenes = value["alsoScenes"];
        if (!scenes.IsArray())
            return Refuse(where + ".alsoScenes", "an array of scene indices is expected here");
        for (rapidjson::SizeType i = 0; i < scenes.Size(); ++i)
        {
            if (!scenes[i].IsInt())
                return Refuse(where + ".alsoScenes[" + std::to_string(i) + "]", "a scene index is expected here");
            out.alsoScenes.push_back(scenes[i].GetInt());
        }
    }
    // The rest belongs to the kind, which checks it.
    rapidjson::Document parameters(rapidjson::kObjectType);
    // Gathers the members not read above into an object of their own. An asset with "kind", "name"
    // and "size": 4 leaves {"size":4}, and one without further members leaves {}. A new common
    // member must be added to this list of names, or the kind would receive it too.
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        const std::string name = it->name.GetString();
        if (name == "kind" || name == "name" || name == "scene" || name == "resource" || name == "alsoScenes")
            continue;
        // AddMember takes over the values it is given, while the source document is const and must
        // stay whole. Key and value are therefore copied first, with the allocator of the new
        // document that will own them.
        JsonValue key(it->name, parameters.GetAllocator());
        JsonValue member(it->value, parameters.GetAllocator());
        parameters.AddMember(key, member, parameters.GetAllocator());
    }
    out.parameters = JsonText(parameters);
    return true;
}

// Turns each accepted value into text: "abc" stays as it is, 5 becomes "5", true becomes "1" and
// false "0". Numbers with a fraction, integers beyond 64 signed bits, null, arrays and objects are
// refused. The options keep the order of the document.
bool DescriptionReader::ReadBoot(const JsonValue& value, DataFolderDescription& description)
{
    if (!value.IsObject())
        return Refuse("boot", "an object of \"key\": \"value\" members is expected here");
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        const std::string key = it->name.GetString();
        std::string text;
        if (it->value.IsString())
            text = it->value.GetString();
        else if (it->value.IsInt64())
            text = std::to_string(it->value.GetInt64());
        else if (it->value.IsBool())
            text = it->value.GetBool() ? "1" : "0";
        else
            return Refuse("boot." + key, "a string, an integer or a boolean is expected here");
        description.bootOptions.emplace_back(key, text);
    }
    return true;
}

// Only "scenes" is required, and its array may be empty; the other three are read when present.
// Each scene and asset is built in a local and moved in once complete, so the vectors follow the
// order of the document.
bool DescriptionReader::Read(const JsonValue& root, DataFolderDescription& description)
{
    if (!CheckMembers(root, "(top)", {"scenes", "managers", "boot", "assets"}))
        return false;
    if (!root.HasMember("scenes") || !root["scenes"].IsArray())
        return Refuse("scenes", "a description needs an array of scenes");
    const JsonValue& scenes = root["scenes"];
    for (unsigned i = 0; i < scenes.Size(); ++i)
    {
        SceneDescription scene;
        if (!ReadScene(scenes[i], "scenes[" + std::to_string(i) + "]", scene))
            return false;
        description.scenes.push_back(std::move(scene));
    }
    if (root.HasMember("managers") && !ReadManagers(root["managers"], "managers", description.managers))
        return false;
    if (root.HasMember("boot") && !ReadBoot(root["boot"], description))
        return false;
    if (root.HasMember("assets"))
    {
        const JsonValue& assets = root["assets"];
        if (!assets.IsArray())
            return Refuse("assets", "an array is expected here");
        for (unsigned i = 0; i < assets.Size(); ++i)
        {
            AssetDescription asset;
            if (!ReadAsset(assets[i], "assets[" + std::to_string(i) + "]", asset))
                return false;
            description.assets.push_back(std::move(asset));
        }
    }
    return true;
}

// Line and column (from 1) of a byte offset.
std::string TextPosition(const std::string& text, size_t offset)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
} // namespace

bool ParseDataFolderDescriptionJson(const std::string& text, const std::string& source, DataFolderDescription& description,
                                    std::string& error)
{
    // Clears what the caller passed in, since the reader appends to the vectors and old entries
    // would otherwise mix with the new ones.
    description = DataFolderDescription();
    rapidjson::Document document;
    // The iterative parser keeps deep nesting off the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        error =
            source + ": " + TextPosition(text, document.GetErrorOffset()) + ": " + rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    DescriptionReader reader(source);
    if (!reader.Read(document, description))
    {
        error = reader.GetError();
        // The reader may have stored several scenes before the refusal; resetting keeps a caller
        // from seeing half a description.
        description = DataFolderDescription();
        return false;
    }
    return true;
}

bool ReadDataFolderDescriptionJson(const std::string& path, DataFolderDescription& description, std::string& error)
{
    // Binary mode keeps the bytes as they are on disk, so the offset of a syntax error fits the
    // file. If opening or reading fails, the description is left untouched, because only the
    // parser resets it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = path + ": the description could not be opened";
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    // fread returns 0 both at the end of the file and on an error, so the error flag has to tell
    // them apart, and it must be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        error = path + ": the description could not be read";
        return false;
    }
    return ParseDataFolderDescriptionJson(text, path, description, error);
}
