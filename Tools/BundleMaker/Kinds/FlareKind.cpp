/*
 * Reads a lens flare's JSON parameters and builds a Flare asset from them. The builder walks the
 * members once, checking each value's type before reading it and collecting the results in local
 * variables; array elements go through ReadElement, which does the same for its own members. The
 * Flare is created only after everything has been checked, so a refused entry adds nothing to
 * made. Errors name the parameter, and for an element also its index, so that the faulty JSON can
 * be found.
 */
#include "Tools/BundleMaker/Kinds/FlareKind.h"

#include <rapidjson/document.h>

#include <string>

#include "Runtime/Camera/Flare/Flare.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
// Leaves out untouched on failure, so a caller's default survives a value of the wrong type.
bool ReadBool(const rapidjson::Value& value, const std::string& key, bool& out, std::string& error)
{
    if (!value.IsBool())
    {
        error = "\"" + key + "\": true or false";
        return false;
    }
    out = value.GetBool();
    return true;
}

bool ReadElement(const rapidjson::Value& value, size_t index, FlareElement& element, std::string& error)
{
    // Put in front of each message of this element, so the third one reports as "elements"[2].
    const std::string where = "\"elements\"[" + std::to_string(index) + "]";
    if (!value.IsObject())
    {
        error = where + ": an object";
        return false;
    }
    // Set here so that an element without "position" sits at 0; the other fields keep the values
    // FlareElement is constructed with unless a member below replaces them.
    element.position = 0.0f;
    for (const auto& member : value.GetObject())
    {
        // Built with the explicit length, so a name containing a zero character is compared whole
        // and not cut short.
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        const rapidjson::Value& field = member.value;
        if (key == "image")
        {
            // Refuses negative numbers and also 1.0, which the parser holds as a floating-point
            // value.
            if (!field.IsUint())
            {
                error = where + ": \"image\": a non-negative integer";
                return false;
            }
            element.imageIndex = field.GetUint();
        }
        else if (key == "position" || key == "size")
        {
            // Integers pass as well as fractions, so 10 and 10.5 are both accepted.
            if (!field.IsNumber())
            {
                error = where + ": \"" + key + "\": a number";
                return false;
            }
            (key == "position" ? element.position : element.size) = field.GetFloat();
        }
        else if (key == "color")
        {
            // The size is tested before the four entries are indexed, so a shorter array is
            // refused without reading past its end. The values are not limited to the range 0 to
            // 1.
            if (!field.IsArray() || field.Size() != 4 || !field[0].IsNumber() || !field[1].IsNumber() || !field[2].IsNumber() ||
                !field[3].IsNumber())
            {
                error = where + ": \"color\": four numbers";
                return false;
            }
            element.color = ColorRGBAf(field[0].GetFloat(), field[1].GetFloat(), field[2].GetFloat(), field[3].GetFloat());
        }
        else if (key == "useLightColor" || key == "rotate" || key == "zoom" || key == "fade")
        {
            // The four flags share one read. The choice below names three of them and leaves
            // "fade" as the last case, so a flag added to the condition above needs its own case
            // there too.
            bool flag = false;
            if (!ReadBool(field, where + ": " + key, flag, error))
                return false;
            (key == "useLightColor" ? element.useLightColor : key == "rotate" ? element.rotate : key == "zoom" ? element.zoom : element.fade) =
                flag;
        }
        else
        {
            error = where + ": unknown member \"" + key +
                    "\"; the members are \"image\", \"position\", \"size\", \"color\", \"useLightColor\", \"rotate\", \"zoom\", \"fade\"";
            return false;
        }
    }
    return true;
}

bool BuildFlareEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "flare", localID, parameters, error))
        return false;
    Texture* texture = nullptr;
    int32_t layout = 0;
    // Layout 0 and fog on are the values that stand when their members are absent.
    bool useFog = true;
    std::vector<FlareElement> elements;
    bool haveElements = false;
    for (const auto& member : parameters.GetObject())
    {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        const rapidjson::Value& value = member.value;
        if (key == "texture")
        {
            // A value that is not a string and a name that matches no texture both end as null and
            // share one message. The texture has to exist already when the flare is built.
            texture = value.IsString() ? FindMadeTexture(value.GetString()) : nullptr;
            if (texture == nullptr)
            {
                error = "\"texture\": the name of a texture made before this flare";
                return false;
            }
        }
        else if (key == "textureLayout")
        {
            // The type test comes first because GetInt() may only be called on a value that holds
            // an int.
            if (!value.IsInt() || value.GetInt() < 0 || value.GetInt() > 64)
            {
                error = "\"textureLayout\": an integer from 0 to 64";
                return false;
            }
            layout = value.GetInt();
        }
        else if (key == "useFog")
        {
            if (!ReadBool(value, key, useFog, error))
                return false;
        }
        else if (key == "elements")
        {
            if (!value.IsArray() || value.Empty())
            {
                error = "\"elements\": a non-empty array";
                return false;
            }
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            {
                // A fresh element for each pass, so members left out do not inherit the previous
                // element's values.
                FlareElement element;
                if (!ReadElement(value[i], i, element, error))
                    return false;
                elements.push_back(element);
            }
            haveElements = true;
        }
        else
        {
            error = "unknown parameter \"" + key + "\"; a flare takes \"texture\", \"textureLayout\", \"useFog\", \"elements\"";
            return false;
        }
    }
    // Members may come in any order, so what is missing can be told only after the whole object
    // has been walked.
    if (texture == nullptr || !haveElements)
    {
        error = "\"texture\" and \"elements\" are required";
        return false;
    }
    // Nothing from here on returns false, so the flare is complete by the time it is listed in
    // made.
    Flare* flare = CreateObjectFromCode<Flare>();
    flare->SetName(entry.name.c_str());
    flare->SetTexture(texture);
    flare->SetTextureLayout(layout);
    flare->SetUseFog(useFog);
    for (const FlareElement& element : elements)
        flare->GetElements().push_back(element);
    made.push_back({flare, 0, nullptr});
    return true;
}
} // namespace

void RegisterFlareAssetKind()
{
    RegisterAssetKind({kFlareAssetKind, AssetTarget::kSceneSharedAssets, &BuildFlareEntry});
}
