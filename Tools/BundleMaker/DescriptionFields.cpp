#include "Tools/BundleMaker/DescriptionFields.h"

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
DescriptionFieldApplier g_DescriptionFieldApplier = nullptr;
} // namespace

void SetDescriptionFieldApplier(DescriptionFieldApplier applier)
{
    g_DescriptionFieldApplier = applier;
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
    if (g_DescriptionFieldApplier == nullptr)
    {
        reason = "setting field values needs the JSON transfer reader, which this build does not have yet";
        return false;
    }
    return g_DescriptionFieldApplier(object, jsonObject, reason);
}
