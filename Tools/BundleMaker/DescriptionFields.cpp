#include "Tools/BundleMaker/DescriptionFields.h"

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/TypeTree.h"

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

DescriptionFieldApplier g_DescriptionFieldApplier = &ApplyFieldsThroughJsonReader;
} // namespace

void SetDescriptionFieldApplier(DescriptionFieldApplier applier)
{
    g_DescriptionFieldApplier = applier != nullptr ? applier : &ApplyFieldsThroughJsonReader;
}

bool ApplyDescriptionFields(Object& object, const std::string& jsonObject, std::string& member, std::string& reason)
{
    member.clear();
    rapidjson::Document fields;
    fields.Parse(jsonObject.c_str(), jsonObject.size());
    if (fields.HasParseError() || !fields.IsObject())
    {
        reason = "field values are a JSON object";
        return false;
    }
    TypeTree tree;
    GenerateTypeTree(object, tree, kReadWriteFromSerializedFile);
    std::string known;
    for (TypeTreeIterator field = tree.Root().FirstChild(); field; field = field.Next())
        known += std::string(known.empty() ? "" : ", ") + "\"" + field.Name() + "\"";
    for (auto it = fields.MemberBegin(); it != fields.MemberEnd(); ++it)
    {
        const char* name = it->name.GetString();
        if (!tree.Root().FindByPath(name) || std::string(name).find('.') != std::string::npos)
        {
            member = name;
            reason = std::string("no field of \"") + object.GetType()->GetName() + "\" is named so; its fields are " +
                     (known.empty() ? "none" : known);
            return false;
        }
    }
    if (fields.MemberCount() == 0)
        return true;
    return g_DescriptionFieldApplier(object, jsonObject, reason);
}
