#include "Tools/BundleMaker/DescriptionFields.h"

#include <cstdlib>

#include <rapidjson/document.h>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Object.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Through the class's JSON-read entry: its routine reads each field from the
// member of its name, a missing member keeping the value.
bool ApplyFieldsThroughJsonReader(Object& object, const std::string& jsonObject, std::string& error)
{
    JsonTransferReader reader(jsonObject.c_str());
    if (object.DispatchTransferJsonRead(reader))
        return true;
    error = std::string("\"") + object.GetType()->GetName() +
            "\" takes no field values from a description: its class has no JSON read entry (VELTO_DECLARE_OBJECT_JSON_READ)";
    return false;
}

// Through the managed JSON read (kind 9) of the behaviour's instance; its
// executor is made here when the JSON module has not made it yet.
bool ApplyScriptFieldsThroughJsonReader(MonoBehaviour& behaviour, const std::string& jsonObject, std::string& error)
{
    ScriptingObjectRef instance = behaviour.GetInstance();
    if (instance == nullptr)
    {
        error = "the script component has no managed instance";
        return false;
    }
    if (GetSerializationExecutor(kJsonReadKey) == nullptr)
        CreateJsonExecutors();
    JsonTransferReader reader(jsonObject.c_str());
    TransferManagedObject(reader, instance.Get(), behaviour.GetClass(), behaviour.GetScriptCache());
    return true;
}

bool ParseDescriptionFieldObject(const std::string& jsonObject, rapidjson::Document& fields, std::string& reason)
{
    fields.Parse(jsonObject.c_str(), jsonObject.size());
    if (!fields.HasParseError() && fields.IsObject())
        return true;
    reason = "field values are a JSON object";
    return false;
}

// The quoted names of the tree's top-level fields, comma separated.
std::string ListTopLevelFieldNames(const TypeTree& tree)
{
    std::string known;
    for (TypeTreeIterator field = tree.Root().FirstChild(); field; field = field.Next())
        known += std::string(known.empty() ? "" : ", ") + "\"" + field.Name() + "\"";
    return known.empty() ? "none" : known;
}

bool IsTopLevelFieldName(const TypeTree& tree, const char* name)
{
    return std::string(name).find('.') == std::string::npos && tree.Root().FindByPath(name);
}

// A field of a plain number or flag type (a node without children other
// than a string) takes a JSON number, a boolean or a string that is a whole
// number; anything else would be read as 0 without a word. False with the
// reason.
bool FieldValueHasItsKind(TypeTreeIterator field, const rapidjson::Value& value, std::string& reason)
{
    if (TypeTreeIterator member = field.FirstChild())
    {
        // A structure (not a list, whose one child is its array) reads its
        // members from a JSON object; an array or a plain value would leave
        // the whole field as it was without a word.
        if (member.IsArray() || field.IsArray() || value.IsObject())
            return true;
        std::string members;
        for (; member; member = member.Next())
            members += std::string(members.empty() ? "" : ", ") + "\"" + member.Name() + "\"";
        reason = std::string("an object with the members ") + members + " is expected here (the field is of type \"" + field.Type() +
                 "\")";
        return false;
    }
    const std::string type = field.Type();
    if (type == "string")
        return true;
    if (value.IsNumber() || value.IsBool())
        return true;
    if (value.IsString() && value.GetStringLength() != 0)
    {
        char* end = nullptr;
        std::strtod(value.GetString(), &end);
        if (end != nullptr && *end == '\0')
            return true;
    }
    reason = "a number is expected here (the field is of type \"" + type + "\")";
    return false;
}
} // namespace

bool ApplyDescriptionScriptFields(MonoBehaviour& behaviour, const std::string& jsonObject, std::string& member, std::string& reason)
{
    member.clear();
    rapidjson::Document fields;
    if (!ParseDescriptionFieldObject(jsonObject, fields, reason))
        return false;
    ScriptingObjectRef instance = behaviour.GetInstance();
    if (instance == nullptr)
    {
        reason = "the script component has no managed instance";
        return false;
    }
    // The instance's own fields, as the type-tree transfer lays them out
    // below the behaviour's.
    TypeTree tree;
    TypeTreeBuilder builder(tree, kReadWriteFromSerializedFile);
    builder.SetManagedRange(instance.Get(), instance->GetClass()->GetInstanceSize());
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, instance.Get(), behaviour.GetClass(), behaviour.GetScriptCache());
    builder.LeaveField();
    for (auto it = fields.MemberBegin(); it != fields.MemberEnd(); ++it)
    {
        if (!IsTopLevelFieldName(tree, it->name.GetString()))
        {
            member = it->name.GetString();
            reason = std::string("no serialized field of the script class \"") + behaviour.GetMonoBehaviourReference().GetScriptFullClassName().c_str() +
                     "\" is named so; its fields are " + ListTopLevelFieldNames(tree);
            return false;
        }
    }
    if (fields.MemberCount() == 0)
        return true;
    return ApplyScriptFieldsThroughJsonReader(behaviour, jsonObject, reason);
}

bool ApplyDescriptionFields(Object& object, const std::string& jsonObject, std::string& member, std::string& reason)
{
    member.clear();
    rapidjson::Document fields;
    if (!ParseDescriptionFieldObject(jsonObject, fields, reason))
        return false;
    TypeTree tree;
    GenerateTypeTree(object, tree, kReadWriteFromSerializedFile);
    for (auto it = fields.MemberBegin(); it != fields.MemberEnd(); ++it)
    {
        const char* name = it->name.GetString();
        if (!IsTopLevelFieldName(tree, name))
        {
            member = name;
            reason = std::string("no field of \"") + object.GetType()->GetName() + "\" is named so; its fields are " +
                     ListTopLevelFieldNames(tree);
            return false;
        }
        if (!FieldValueHasItsKind(tree.Root().FindByPath(name), it->value, reason))
        {
            member = name;
            return false;
        }
    }
    if (fields.MemberCount() == 0)
        return true;
    return ApplyFieldsThroughJsonReader(object, jsonObject, reason);
}
