/*
 * Turns one "Avatar" entry of a bundle description into a built asset. The registered callback
 * reads the entry's parameters, checks each one, and appends the finished avatar only after every
 * check has passed, so a refused entry sets the error and leaves the list as it was.
 */
#include "Tools/BundleMaker/Kinds/AvatarKind.h"

#include <rapidjson/document.h>

#include <string>

#include "Runtime/Animation/Avatar.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"
#include "Tools/BundleMaker/Kinds/AvatarKind/FigureAvatar.h"

namespace
{
bool BuildAvatarEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "avatar", localID, parameters, error))
        return false;
    std::string figure;
    bool humanoid = false;
    for (const auto& member : parameters.GetObject())
    {
        // Built with its length, so a name with an embedded zero character is compared whole and
        // cannot pass for "figure".
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (key == "figure")
        {
            if (!member.value.IsString() || member.value.GetStringLength() == 0)
            {
                error = "\"figure\": the path of the figure's root object";
                return false;
            }
            figure.assign(member.value.GetString(), member.value.GetStringLength());
        }
        else if (key == "humanoid")
        {
            if (!member.value.IsBool())
            {
                error = "\"humanoid\": true or false";
                return false;
            }
            humanoid = member.value.GetBool();
        }
        else
        {
            error = "unknown parameter \"" + key + "\"; an avatar takes \"figure\" and \"humanoid\"";
            return false;
        }
    }
    if (figure.empty())
    {
        error = "\"figure\" is required";
        return false;
    }
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so "Hero" stays "Hero";
    // "Stage/Hero" gives "Hero", and "Stage/" gives an empty name, refused below.
    const std::string rootName = figure.substr(figure.rfind('/') + 1);
    if (rootName.empty())
    {
        error = "\"figure\": the path ends without the root object's name";
        return false;
    }
    made.push_back({MakeFigureAvatar(entry.name, rootName, humanoid), 0, nullptr});
    return true;
}
} // namespace

void RegisterAvatarAssetKind()
{
    RegisterAssetKind({kAvatarKind, AssetTarget::kSceneSharedAssets, &BuildAvatarEntry});
}
