/*
 * Makes a TextAsset from an entry whose single parameter, "text", is a required string, and
 * registers that kind for the resources target. The object is created only after the parameters
 * have passed, so a refused entry adds nothing to the made list.
 */
#include "Tools/BundleMaker/Kinds/TextAssetKind.h"

#include <rapidjson/document.h>

#include <string>

#include "Runtime/Mono/TextAsset.h"

namespace
{
bool BuildTextAssetEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "text", localID, parameters, error))
        return false;
    // Points into parameters, so the document must stay alive until SetText has run.
    const rapidjson::Value* text = nullptr;
    for (const auto& member : parameters.GetObject())
    {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (key != "text")
        {
            error = "unknown parameter \"" + key + "\"; a text asset takes \"text\"";
            return false;
        }
        if (!member.value.IsString())
        {
            error = "\"text\": a string";
            return false;
        }
        text = &member.value;
    }
    if (text == nullptr)
    {
        error = "\"text\" is required";
        return false;
    }
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    asset->SetName(entry.name.c_str());
    // The explicit length keeps a text with a zero character inside it from being measured short.
    asset->SetText(text->GetString(), text->GetStringLength());
    made.push_back({asset, 0, nullptr});
    return true;
}
} // namespace

void RegisterTextAssetKind()
{
    RegisterAssetKind({kTextAssetKind, AssetTarget::kResources, &BuildTextAssetEntry});
}
