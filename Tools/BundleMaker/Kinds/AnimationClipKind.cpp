/*
 * Turns one JSON entry into an AnimationClip. The build function creates the clip, then walks the
 * entry's members in the order they are written; curves and events go straight into the clip,
 * while the legacy flag and the settings are gathered and applied after the walk. Helpers return
 * false and fill an error text at the first thing they refuse, and ForEachElement puts the array
 * name and index in front of it. Values are type-checked before they are read, because rapidjson's
 * getters require the matching type.
 */
#include "Tools/BundleMaker/Kinds/AnimationClipKind.h"

#include <rapidjson/document.h>

#include <cmath>
#include <string>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"

namespace
{
using JsonValue = rapidjson::Value;

// Uses the stored length rather than the terminator, so a name with an embedded null character
// does not pass for a shorter known one.
std::string Key(const JsonValue::ConstMemberIterator& member)
{
    return std::string(member->name.GetString(), member->name.GetStringLength());
}

// The type test comes first because GetDouble may only be called on a number; strings, booleans
// and null are thus refused without being read.
bool IsFinite(const JsonValue& value)
{
    return value.IsNumber() && std::isfinite(value.GetDouble());
}

// A curve's kind: how many values a key holds and where the curve goes.
enum class CurveKind
{
    kPosition,
    kRotation,
    kEuler,
    kScale,
    kFloat,
};

// Looks the name up in a fixed table. kind and width are written only on a match, so after a false
// result they still hold what the caller put there.
bool ParseCurveKind(const std::string& name, CurveKind& kind, int& width)
{
    struct Row
    {
        const char* name;
        CurveKind kind;
        int width;
    };
    static const Row kRows[] = {{"position", CurveKind::kPosition, 3},
                                {"rotation", CurveKind::kRotation, 4},
                                {"euler", CurveKind::kEuler, 3},
                                {"scale", CurveKind::kScale, 3},
                                {"float", CurveKind::kFloat, 1}};
    for (const Row& row : kRows)
        if (name == row.name)
        {
            kind = row.kind;
            width = row.width;
            return true;
        }
    return false;
}

// One described key: its time, then width values, then (optionally) width in-
// and width out-slopes.
struct DescribedKey
{
    // Four slots fit the widest kind, rotation. Narrower kinds use the first width slots and leave
    // the others, and slopes that were not given, at 0.
    float time = 0.0f;
    float value[4] = {};
    float inSlope[4] = {};
    float outSlope[4] = {};
};

// Appends the checked keys to out and stops at the first bad one, so out may hold the earlier keys
// after a refusal. The caller passes an empty vector, since the check on increasing times compares
// with its last element.
bool ReadKeys(const JsonValue& keys, int width, std::vector<DescribedKey>& out, std::string& error)
{
    if (!keys.IsArray() || keys.Empty())
    {
        error = "\"keys\": a non-empty array of keys [time, value...]";
        return false;
    }
    // Only two key lengths are taken, without or with slopes. For a position (width 3) they are 4
    // and 10 numbers, for a rotation 5 and 13, for a float 2 and 4.
    const rapidjson::SizeType plain = rapidjson::SizeType(1 + width), sloped = rapidjson::SizeType(1 + 3 * width);
    for (rapidjson::SizeType k = 0; k < keys.Size(); ++k)
    {
        const JsonValue& key = keys[k];
        const std::string where = "\"keys\"[" + std::to_string(k) + "]: ";
        if (!key.IsArray() || (key.Size() != plain && key.Size() != sloped))
        {
            error = where + "[time, " + std::to_string(width) + " values] or with " + std::to_string(width) + " in- and " +
                    std::to_string(width) + " out-slopes after them";
            return false;
        }
        // Every number is checked before the first GetFloat below, so the reads that follow need
        // no tests of their own.
        for (const JsonValue& number : key.GetArray())
            if (!IsFinite(number))
            {
                error = where + "finite numbers";
                return false;
            }
        DescribedKey described;
        described.time = key[0].GetFloat();
        for (int i = 0; i < width; ++i)
        {
            described.value[i] = key[rapidjson::SizeType(1 + i)].GetFloat();
            if (key.Size() == sloped)
            {
                // In a sloped position key the values sit at indices 1 to 3, the in-slopes at 4 to
                // 6 and the out-slopes at 7 to 9.
                described.inSlope[i] = key[rapidjson::SizeType(1 + width + i)].GetFloat();
                described.outSlope[i] = key[rapidjson::SizeType(1 + 2 * width + i)].GetFloat();
            }
        }
        // The comparison is strict and made on the stored floats: times 0, 0.5, 0.5 are refused at
        // "keys"[2], and so are two JSON times that round to the same float.
        if (!out.empty() && !(described.time > out.back().time))
        {
            error = where + "times increase from key to key";
            return false;
        }
        out.push_back(described);
    }
    return true;
}

// The value type decides how many floats are read, not width. T must therefore match the curve
// kind: a Quaternionf reads four slots, a Vector3f three.
template <class T> T ValueOf(const float* v, int width);
template <> float ValueOf<float>(const float* v, int)
{
    return v[0];
}
template <> Vector3f ValueOf<Vector3f>(const float* v, int)
{
    return Vector3f(v[0], v[1], v[2]);
}
template <> Quaternionf ValueOf<Quaternionf>(const float* v, int)
{
    return Quaternionf(v[0], v[1], v[2], v[3]);
}

// Copies both slopes into each key, so a key described without slopes gets zero slopes instead of
// ones computed from its neighbours. The keys arrive already sorted by time from ReadKeys.
template <class T> AnimationCurveTpl<T> MakeCurve(const std::vector<DescribedKey>& keys, int width)
{
    AnimationCurveTpl<T> curve(kMemAnimation);
    for (const DescribedKey& described : keys)
    {
        KeyframeTpl<T> key(described.time, ValueOf<T>(described.value, width));
        key.inSlope = ValueOf<T>(described.inSlope, width);
        key.outSlope = ValueOf<T>(described.outSlope, width);
        curve.AddKey(key);
    }
    return curve;
}

// Works in two stages: collect the members, then check them against the curve kind. The clip is
// touched only in the final switch, so a refused curve adds nothing to it.
bool AddCurve(AnimationClip& clip, const JsonValue& description, std::string& error)
{
    if (!description.IsObject())
    {
        error = "a curve is an object with \"kind\" and \"keys\"";
        return false;
    }
    std::string path, kindName, attribute, typeName;
    const JsonValue* keys = nullptr;
    bool hasAttribute = false, hasType = false;
    for (auto member = description.MemberBegin(); member != description.MemberEnd(); ++member)
    {
        const std::string key = Key(member);
        if (key == "keys")
        {
            // Only remembered here. Reading the keys needs the width, which comes from "kind", and
            // "kind" may stand after "keys" in the object.
            keys = &member->value;
            continue;
        }
        if (key != "path" && key != "kind" && key != "attribute" && key != "type")
        {
            error = "unknown member \"" + key + "\"; a curve takes \"path\", \"kind\", \"attribute\", \"type\" and \"keys\"";
            return false;
        }
        if (!member->value.IsString())
        {
            error = "\"" + key + "\": a string";
            return false;
        }
        const std::string text(member->value.GetString(), member->value.GetStringLength());
        if (key == "path")
            path = text;
        else if (key == "kind")
            kindName = text;
        else if (key == "attribute")
        {
            attribute = text;
            hasAttribute = true;
        }
        else
        {
            typeName = text;
            hasType = true;
        }
    }
    // These starting values are not a default kind: a missing "kind" leaves kindName empty, which
    // matches no row and is refused below.
    CurveKind kind = CurveKind::kFloat;
    int width = 1;
    if (!ParseCurveKind(kindName, kind, width))
    {
        error = "\"kind\": unknown curve kind \"" + kindName + "\"; one of \"position\", \"rotation\", \"euler\", \"scale\", \"float\"";
        return false;
    }
    // The flags, not the texts, are tested, so an empty "attribute" on a position curve is refused
    // as well.
    if (kind != CurveKind::kFloat && (hasAttribute || hasType))
    {
        error = "\"attribute\" and \"type\" belong to float curves only";
        return false;
    }
    const Type* type = nullptr;
    if (kind == CurveKind::kFloat)
    {
        if (attribute.empty())
        {
            error = "a float curve's \"attribute\" is a non-empty string";
            return false;
        }
        // A missing "type" takes the same path as an unknown class name; the message then shows an
        // empty name.
        type = hasType ? FindTypeByName(typeName.c_str()) : nullptr;
        if (type == nullptr)
        {
            error = "a float curve's \"type\" is an engine class name (\"" + typeName + "\" is none)";
            return false;
        }
    }
    if (keys == nullptr)
    {
        error = "\"keys\" is required";
        return false;
    }
    std::vector<DescribedKey> described;
    if (!ReadKeys(*keys, width, described, error))
        return false;
    // Built with the length, like the attribute below, so the text is taken whole. An empty path
    // is passed on as it is.
    const core::string curvePath(path.c_str(), path.size());
    switch (kind)
    {
    case CurveKind::kPosition:
        clip.AddPositionCurve(MakeCurve<Vector3f>(described, width), curvePath);
        break;
    case CurveKind::kScale:
        clip.AddScaleCurve(MakeCurve<Vector3f>(described, width), curvePath);
        break;
    case CurveKind::kRotation:
        clip.AddRotationCurve(MakeCurve<Quaternionf>(described, width), curvePath);
        break;
    case CurveKind::kEuler:
    {
        // Euler curves are filled in place in the clip's own list rather than through an add call.
        // The record is a reference into that list, so nothing may be appended to the list before
        // both fields are set.
        Vector3Curve& record = clip.GetEulerCurves().emplace_back();
        record.curve = MakeCurve<Vector3f>(described, width);
        record.path = curvePath;
        break;
    }
    case CurveKind::kFloat:
        clip.AddFloatCurve(MakeCurve<float>(described, width), curvePath, type, core::string(attribute.c_str(), attribute.size()), 0);
        break;
    }
    return true;
}

// Fills a local event and appends it only after the last check, so a refused description leaves
// the clip's event list unchanged. Events are stored in the order of the description and are not
// sorted by time here.
bool AddEvent(AnimationClip& clip, const JsonValue& description, std::string& error)
{
    if (!description.IsObject())
    {
        error = "an event is an object with \"time\" and \"function\"";
        return false;
    }
    AnimationEvent event;
    bool hasTime = false;
    for (auto member = description.MemberBegin(); member != description.MemberEnd(); ++member)
    {
        const std::string key = Key(member);
        const JsonValue& value = member->value;
        if (key == "time" || key == "float")
        {
            if (!IsFinite(value))
            {
                error = "\"" + key + "\": a finite number";
                return false;
            }
            (key == "time" ? event.time : event.floatParameter) = value.GetFloat();
            // Presence is tracked separately because 0 is a valid time and could not be told from
            // a missing one. Only "time" sets the flag; "float" shares the branch but stays
            // optional.
            hasTime |= key == "time";
        }
        else if (key == "int")
        {
            if (!value.IsInt())
            {
                error = "\"int\": a 32-bit integer";
                return false;
            }
            event.intParameter = value.GetInt();
        }
        else if (key == "function" || key == "string")
        {
            if (!value.IsString())
            {
                error = "\"" + key + "\": a string";
                return false;
            }
            (key == "function" ? event.functionName : event.data) = core::string(value.GetString(), value.GetStringLength());
        }
        else
        {
            error = "unknown member \"" + key + "\"; an event takes \"time\", \"function\", \"float\", \"int\" and \"string\"";
            return false;
        }
    }
    // Checked after the loop since the members may come in any order; an empty "function" counts
    // as a missing one.
    if (!hasTime || event.functionName.empty())
    {
        error = "an event needs \"time\" and a non-empty \"function\"";
        return false;
    }
    clip.GetEvents().push_back(event);
    return true;
}

// Writes only the fields that are named, so the others keep what settings held on entry. Fields
// read before a refusal stay written, which does no harm because the caller then gives up on the
// clip.
bool ReadSettings(const JsonValue& description, AnimationClipSettings& settings, std::string& error)
{
    if (!description.IsObject())
    {
        error = "\"settings\": an object";
        return false;
    }
    struct FloatRow
    {
        const char* name;
        float AnimationClipSettings::*field;
    };
    struct FlagRow
    {
        const char* name;
        bool AnimationClipSettings::*field;
    };
    // Each row ties a JSON name to a member pointer. A new setting needs just a row in the table
    // of its type, and the loop below then checks and stores it.
    static const FloatRow kFloats[] = {
        {"startTime", &AnimationClipSettings::m_StartTime},
        {"stopTime", &AnimationClipSettings::m_StopTime},
        {"orientationOffsetY", &AnimationClipSettings::m_OrientationOffsetY},
        {"level", &AnimationClipSettings::m_Level},
        {"cycleOffset", &AnimationClipSettings::m_CycleOffset},
    };
    static const FlagRow kFlags[] = {
        {"loopTime", &AnimationClipSettings::m_LoopTime},
        {"loopBlend", &AnimationClipSettings::m_LoopBlend},
        {"loopBlendOrientation", &AnimationClipSettings::m_LoopBlendOrientation},
        {"loopBlendPositionY", &AnimationClipSettings::m_LoopBlendPositionY},
        {"loopBlendPositionXZ", &AnimationClipSettings::m_LoopBlendPositionXZ},
        {"keepOriginalOrientation", &AnimationClipSettings::m_KeepOriginalOrientation},
        {"keepOriginalPositionY", &AnimationClipSettings::m_KeepOriginalPositionY},
        {"keepOriginalPositionXZ", &AnimationClipSettings::m_KeepOriginalPositionXZ},
        {"heightFromFeet", &AnimationClipSettings::m_HeightFromFeet},
        {"mirror", &AnimationClipSettings::m_Mirror},
    };
    for (auto member = description.MemberBegin(); member != description.MemberEnd(); ++member)
    {
        const std::string key = Key(member);
        bool known = false;
        // Both tables are searched for each member; the names do not overlap, so one row at most
        // applies.
        for (const FloatRow& row : kFloats)
            if (key == row.name)
            {
                if (!IsFinite(member->value))
                {
                    error = "\"settings\": \"" + key + "\": a finite number";
                    return false;
                }
                settings.*row.field = member->value.GetFloat();
                known = true;
            }
        for (const FlagRow& row : kFlags)
            if (key == row.name)
            {
                if (!member->value.IsBool())
                {
                    error = "\"settings\": \"" + key + "\": true or false";
                    return false;
                }
                settings.*row.field = member->value.GetBool();
                known = true;
            }
        if (!known)
        {
            error = "\"settings\": unknown member \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// Each element of an array member through add, the refusal naming it.
template <class Add> bool ForEachElement(const char* name, const JsonValue& array, Add add, std::string& error)
{
    // Checks the type before Size and the indexing, which rapidjson allows only on arrays. An
    // empty array is accepted and adds nothing.
    if (!array.IsArray())
    {
        error = std::string("\"") + name + "\": an array";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i)
        if (!add(array[i], error))
        {
            // Wraps the element's own message, so paths grow from the inside out: a bad number in
            // the third curve reads "curves"[2]: "keys"[0]: finite numbers.
            error = std::string("\"") + name + "\"[" + std::to_string(i) + "]: " + error;
            return false;
        }
    return true;
}

// Creates the clip first and fills it while reading. "curves" or "events" given twice would both
// be added, whereas for single values such as "sampleRate" the later one wins.
bool BuildAnimationClipEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    // The null type name skips the built-in table, so localID stays 0 and the call only parses the
    // parameters.
    if (!ReadAssetEntry(entry, nullptr, "animation clip", localID, parameters, error))
        return false;
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName(entry.name.c_str());
    // Handed over before any parameter is read: each refusal below returns with the clip already
    // in made, where the caller can find and destroy it.
    made.push_back({clip, 0, nullptr});

    bool legacy = false;
    AnimationClipSettings settings;
    for (auto member = parameters.MemberBegin(); member != parameters.MemberEnd(); ++member)
    {
        const std::string key = Key(member);
        const JsonValue& value = member->value;
        if (key == "legacy")
        {
            if (!value.IsBool())
            {
                error = "\"legacy\": true or false";
                return false;
            }
            legacy = value.GetBool();
        }
        else if (key == "sampleRate")
        {
            // Written as a negated comparison on the float, so a tiny positive JSON number that
            // becomes 0 as a float is refused too.
            if (!IsFinite(value) || !(value.GetFloat() > 0.0f))
            {
                error = "\"sampleRate\": a positive number";
                return false;
            }
            clip->SetSampleRate(value.GetFloat());
        }
        else if (key == "wrapMode")
        {
            if (!value.IsInt())
            {
                error = "\"wrapMode\": an integer";
                return false;
            }
            clip->SetWrapMode(value.GetInt());
        }
        else if (key == "curves")
        {
            if (!ForEachElement(
                    "curves", value, [clip](const JsonValue& curve, std::string& why) { return AddCurve(*clip, curve, why); }, error))
                return false;
        }
        else if (key == "events")
        {
            if (!ForEachElement(
                    "events", value, [clip](const JsonValue& event, std::string& why) { return AddEvent(*clip, event, why); }, error))
                return false;
        }
        else if (key == "settings")
        {
            if (!ReadSettings(value, settings, error))
                return false;
        }
        else
        {
            error = "unknown parameter \"" + key +
                    "\"; an animation clip takes \"legacy\", \"sampleRate\", \"wrapMode\", \"curves\", \"events\" and \"settings\"";
            return false;
        }
    }
    // Applied after the loop so that the result does not depend on where "legacy" and "settings"
    // stand among the members. Without them the clip gets false and default-constructed settings.
    clip->SetLegacy(legacy);
    clip->SetAnimationClipSettings(settings);
    // Has to be the last step, as it works from the curves, events, sample rate and settings now
    // in the clip.
    if (!legacy)
        clip->EnsureMuscleClip();
    return true;
}
} // namespace

void RegisterAnimationClipAssetKind()
{
    RegisterAssetKind({kAnimationClipKind, AssetTarget::kSceneSharedAssets, &BuildAnimationClipEntry});
}
