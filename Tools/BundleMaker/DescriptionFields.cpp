#include "Tools/BundleMaker/DescriptionFields.h"

#include <rapidjson/document.h>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Object.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
DescriptionFieldApplier g_DescriptionFieldApplier = nullptr;
DescriptionScriptFieldApplier g_DescriptionScriptFieldApplier = nullptr;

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
} // namespace

void SetDescriptionScriptFieldApplier(DescriptionScriptFieldApplier applier)
{
    g_DescriptionScriptFieldApplier = applier;
}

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
    if (g_DescriptionScriptFieldApplier == nullptr)
    {
        reason = "setting script field values needs the JSON read of managed objects, which this build does not have yet";
        return false;
    }
    return g_DescriptionScriptFieldApplier(behaviour, jsonObject, reason);
}

void SetDescriptionFieldApplier(DescriptionFieldApplier applier)
{
    g_DescriptionFieldApplier = applier;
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
    }
    if (fields.MemberCount() == 0)
        return true;
    if (g_DescriptionFieldApplier == nullptr)
    {
        reason = "setting field values needs the JSON transfer reader, which this build does not have yet";
        return false;
    }
    return g_DescriptionFieldApplier(object, jsonObject, reason);
}
