/*
 * Compiles a JSON description into the constant records an AnimatorController runs on. Parameters
 * are read first, since blend trees and conditions look them up by name; then each layer is read
 * with its state machine, its states before its transitions. ControllerBuild carries what the
 * steps share: the allocator, the parameters and the list of clips in use. Names become CRC ids,
 * and the texts of parameters, layers and states are recorded with the controller. Each reader
 * returns false with a message that holds the JSON path of the refused member, and the records are
 * given to the controller only after a final check.
 */
#include "Tools/BundleMaker/Kinds/AnimatorControllerKind.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/ControllerConstantCheck.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/Crc32.h"

// A named namespace, so that the directive below reaches no other file
// compiled with this one.
namespace animator_controller_kind
{
using JsonValue = rapidjson::Value;
using namespace gestalo;

// Hashes the exact bytes, so names are case-sensitive. Declarations and uses must both go through
// this function, or a condition's id would not equal its parameter's.
uint32_t NameID(const std::string& name)
{
    return ComputeCrc32(name.data(), name.size());
}

std::string Member(const char* name)
{
    return std::string("\"") + name + "\"";
}

// Gives paths such as "layers"[0]; At joins further members with a dot, as in
// "layers"[0]."stateMachine".
std::string Element(const char* name, rapidjson::SizeType index)
{
    return Member(name) + "[" + std::to_string(index) + "]";
}

// The path of a member of the object at where (the entry itself when empty).
std::string At(const std::string& where, const char* name)
{
    return where.empty() ? Member(name) : where + "." + Member(name);
}

bool IsFinite(const JsonValue& value)
{
    return value.IsNumber() && std::isfinite(value.GetDouble());
}

// The members of an object, each checked against the names it may take.
bool CheckMembers(const JsonValue& object, std::initializer_list<const char*> allowed, const std::string& where, std::string& error)
{
    // Refusing anything but an object here is what lets the callers use Find and the Read
    // functions afterwards: FindMember may only be called on an object.
    if (!object.IsObject())
    {
        error = where + ": an object";
        return false;
    }
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
    {
        bool known = false;
        for (const char* name : allowed)
            known |= std::strcmp(member->name.GetString(), name) == 0;
        if (!known)
        {
            error = At(where, member->name.GetString()) + ": unknown member";
            return false;
        }
    }
    return true;
}

// Null means the member is absent; a JSON null gives a valid pointer instead. The pointer refers
// into the parsed document and lives as long as that does.
const JsonValue* Find(const JsonValue& object, const char* name)
{
    auto member = object.FindMember(name);
    return member != object.MemberEnd() ? &member->value : nullptr;
}

// Treats absent, non-string and empty alike, as the member is required wherever this is called.
// out is left alone on refusal.
bool ReadName(const JsonValue& object, const char* name, const std::string& where, std::string& out, std::string& error)
{
    const JsonValue* value = Find(object, name);
    if (value == nullptr || !value->IsString() || value->GetStringLength() == 0)
    {
        error = At(where, name) + ": a non-empty string is required";
        return false;
    }
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

// An absent member is a success that leaves out untouched, so whatever the caller or the new
// record put there acts as the default.
bool ReadNumber(const JsonValue& object, const char* name, const std::string& where, float& out, std::string& error)
{
    const JsonValue* value = Find(object, name);
    if (value == nullptr)
        return true;
    if (!IsFinite(*value))
    {
        error = At(where, name) + ": a number";
        return false;
    }
    out = value->GetFloat();
    return true;
}

bool ReadBool(const JsonValue& object, const char* name, const std::string& where, bool& out, std::string& error)
{
    const JsonValue* value = Find(object, name);
    if (value == nullptr)
        return true;
    if (!value->IsBool())
    {
        error = At(where, name) + ": true or false";
        return false;
    }
    out = value->GetBool();
    return true;
}

// Returns null both for an absent member and for one of the wrong type; only error tells them
// apart. Callers therefore test error rather than the pointer, and error has to be empty on entry.
const JsonValue* ReadArray(const JsonValue& object, const char* name, const std::string& where, std::string& error)
{
    const JsonValue* value = Find(object, name);
    if (value != nullptr && !value->IsArray())
    {
        error = At(where, name) + ": an array";
        return nullptr;
    }
    return value;
}

// Makes a table of n pointers and a separate new record for each. The first record is returned as
// a shortcut for tables of one; with n of 0 there is none and the result is null.
template <class R> R* AddRecords(OffsetPtr<OffsetPtr<R>>& table, uint32_t& count, uint32_t n, memory::RuntimeBaseAllocator& allocator)
{
    BlobArrayResize8(table, count, allocator, n);
    for (uint32_t i = 0; i < n; ++i)
        table[i].Set(NewBlobRecord<R>(allocator));
    return n != 0 ? table[0].Get() : nullptr;
}

struct Parameter
{
    std::string name;
    uint32_t kind = kFloatValue;
};

// What the compilation keeps while it walks the description.
struct ControllerBuild
{
    // The controller is referred to, not owned. The position of a clip in clips is the clip id
    // stored in blend tree nodes, so entries must not be reordered or removed once handed out.
    AnimatorController& controller;
    memory::RuntimeBaseAllocator& allocator;
    std::vector<Parameter> parameters;
    // The controller's clip list, each clip once.
    std::vector<AnimationClip*> clips;

    // Records which text an id was hashed from. Writing the same name again is harmless, as it
    // stores the same pair.
    void Name(uint32_t id, const std::string& text) { controller.GetTOS()[id] = text.c_str(); }
    const Parameter* FindParameter(const std::string& name) const
    {
        // Returns a pointer into the vector, valid until the next parameter is added. Lookups that
        // keep the pointer happen after ReadParameters has finished.
        for (const Parameter& parameter : parameters)
            if (parameter.name == name)
                return &parameter;
        return nullptr;
    }
};

// Searches the live AnimationClip objects instead of a list of entries, which is why a clip must
// have been built before the controller that names it. Persistent objects are passed over, and the
// first clip with the name is taken.
AnimationClip* FindMadeClip(const std::string& name)
{
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<AnimationClip>(), clips, true);
    for (Object* clip : clips)
        if (!clip->IsPersistent() && name == clip->GetName())
            return static_cast<AnimationClip*>(clip);
    return nullptr;
}

// The clip's index in the controller's list, added on first use.
bool ClipIndex(ControllerBuild& build, const JsonValue& object, const std::string& where, uint32_t& index, std::string& error)
{
    std::string name;
    if (!ReadName(object, "clip", where, name, error))
        return false;
    AnimationClip* clip = FindMadeClip(name);
    if (clip == nullptr)
    {
        error = At(where, "clip") + ": no animation clip \"" + name + "\" is made before the controller";
        return false;
    }
    if (clip->GetLegacy())
    {
        error = At(where, "clip") + ": \"" + name + "\" is a legacy clip, which a controller cannot play";
        return false;
    }
    // On a miss the loop ends with index equal to the list's size, which is the slot the push
    // below fills. With clips A and B listed, B gives 1, and a new C gives 2 and is then stored
    // there.
    for (index = 0; index < build.clips.size(); ++index)
        if (build.clips[index] == clip)
            return true;
    build.clips.push_back(clip);
    return true;
}

// Runs in two passes because the value list can be sized only once all parameters are known. The
// first pass checks the entries and hands out indices, the second writes the records. A null list
// gives a controller without parameters.
bool ReadParameters(ControllerBuild& build, const JsonValue* list, ControllerConstant& constant, std::string& error)
{
    struct Default
    {
        uint32_t kind;
        uint32_t index;
        const JsonValue* value;
    };
    std::vector<Default> defaults;
    // Indexed by the kind constants themselves, so the size has to stay above the largest of them
    // that is used as a slot.
    uint32_t counts[10] = {};
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const JsonValue& entry = (*list)[i];
        const std::string where = Element("parameters", i);
        if (!CheckMembers(entry, {"name", "type", "default"}, where, error))
            return false;
        Parameter parameter;
        if (!ReadName(entry, "name", where, parameter.name, error))
            return false;
        // Names must be unique, since conditions and blend trees refer to a parameter by name
        // alone.
        if (build.FindParameter(parameter.name) != nullptr)
        {
            error = At(where, "name") + ": a second parameter \"" + parameter.name + "\"";
            return false;
        }
        std::string type;
        if (!ReadName(entry, "type", where, type, error))
            return false;
        if (type == "float")
            parameter.kind = kFloatValue;
        else if (type == "int")
            parameter.kind = kIntValue;
        else if (type == "bool")
            parameter.kind = kBoolValue;
        else if (type == "trigger")
            parameter.kind = kTriggerValue;
        else
        {
            error = At(where, "type") + ": \"float\", \"int\", \"bool\" or \"trigger\", not \"" + type + "\"";
            return false;
        }
        const JsonValue* value = Find(entry, "default");
        const bool boolean = parameter.kind == kBoolValue || parameter.kind == kTriggerValue;
        // The type of the default follows the parameter: a JSON boolean for bool and trigger, an
        // integer for int, a finite number for float. A default of 1 for a bool is refused.
        if (value != nullptr && (boolean ? !value->IsBool() : parameter.kind == kIntValue ? !value->IsInt() : !IsFinite(*value)))
        {
            error = At(where, "default") + (boolean ? ": true or false" : parameter.kind == kIntValue ? ": an integer" : ": a number");
            return false;
        }
        // Booleans and triggers share the boolean values.
        const uint32_t slot = parameter.kind == kTriggerValue ? kBoolValue : parameter.kind;
        // The index counts within one type, not over the whole list. For float, bool, trigger, int
        // in that order the indices are 0, 0, 1, 0: the trigger keeps its own kind but takes the
        // next boolean slot.
        defaults.push_back({parameter.kind, counts[slot]++, value});
        build.Name(NameID(parameter.name), parameter.name);
        build.parameters.push_back(parameter);
    }
    ValueArrayConstant* values = NewBlobRecord<ValueArrayConstant>(build.allocator);
    BlobArrayResize(values->m_ValueArray, values->m_Count, build.allocator, uint32_t(build.parameters.size()));
    // defaults and build.parameters grow together in the loop above, so the same i describes the
    // same parameter in both.
    for (size_t i = 0; i < build.parameters.size(); ++i)
        values->m_ValueArray[i] = ValueConstant{NameID(build.parameters[i].name), defaults[i].kind, defaults[i].index};
    constant.m_Values.Set(values);
    // Created from the finished value list, so that list must be filled before this call. The
    // indices handed out above then address its typed arrays.
    ValueArray* initial = CreateValueArray(values, build.allocator);
    for (const Default& d : defaults)
    {
        // A parameter without "default" keeps the value CreateValueArray gave it.
        if (d.value == nullptr)
            continue;
        if (d.kind == kFloatValue)
            initial->m_FloatValues[d.index] = d.value->GetFloat();
        else if (d.kind == kIntValue)
            initial->m_IntValues[d.index] = d.value->GetInt();
        else
            initial->m_BoolValues[d.index] = d.value->GetBool();
    }
    constant.m_DefaultValues.Set(initial);
    return true;
}

// Builds a one-dimensional blend: node 0 is the root driven by the parameter, and each child
// becomes a leaf that plays one clip. Since children name clips and nothing else, the tree is two
// levels deep.
bool ReadBlendTree(ControllerBuild& build, const JsonValue& tree, const std::string& where, BlendTreeConstant& constant, std::string& error)
{
    if (!CheckMembers(tree, {"parameter", "children"}, where, error))
        return false;
    std::string parameterName;
    if (!ReadName(tree, "parameter", where, parameterName, error))
        return false;
    // Only a float can drive the blend, so an int parameter of the right name is refused with the
    // same message as an unknown one.
    const Parameter* parameter = build.FindParameter(parameterName);
    if (parameter == nullptr || parameter->kind != kFloatValue)
    {
        error = At(where, "parameter") + ": no float parameter \"" + parameterName + "\"";
        return false;
    }
    const JsonValue* children = ReadArray(tree, "children", where, error);
    if (!error.empty())
        return false;
    if (children == nullptr || children->Empty())
    {
        error = At(where, "children") + ": a non-empty array of {\"clip\", \"threshold\"}";
        return false;
    }
    const uint32_t n = children->Size();
    // One node more than there are children, for the root. Three children make four nodes, and the
    // root's child indices are 1, 2 and 3.
    AddRecords(constant.m_NodeArray, constant.m_NodeCount, n + 1, build.allocator);
    BlendTreeNodeConstant& root = *constant.m_NodeArray[0];
    root.m_BlendEventID = NameID(parameterName);
    BlobArrayResize4(root.m_ChildIndices, root.m_ChildCount, build.allocator, n);
    root.m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(build.allocator));
    BlobArrayResize4(root.m_Blend1dData->m_ChildThresholdArray, root.m_Blend1dData->m_ChildCount, build.allocator, n);
    for (rapidjson::SizeType c = 0; c < n; ++c)
    {
        const JsonValue& child = (*children)[c];
        const std::string at = where + "." + Element("children", c);
        if (!CheckMembers(child, {"clip", "threshold"}, at, error))
            return false;
        float threshold = 0.0f;
        if (!ReadNumber(child, "threshold", at, threshold, error))
            return false;
        // Compares with the threshold already stored for the previous child, so the order of this
        // loop matters. A missing threshold counts as 0, which means that two children without one
        // are refused at the second.
        if (c > 0 && !(threshold > root.m_Blend1dData->m_ChildThresholdArray[c - 1]))
        {
            error = At(at, "threshold") + ": thresholds increase";
            return false;
        }
        uint32_t clip = 0;
        if (!ClipIndex(build, child, at, clip, error))
            return false;
        root.m_ChildIndices[c] = c + 1;
        root.m_Blend1dData->m_ChildThresholdArray[c] = threshold;
        constant.m_NodeArray[c + 1]->m_ClipID = clip;
        constant.m_NodeArray[c + 1]->m_Duration = 1.0f;
    }
    return true;
}

// Fills the state's record and returns its name for the caller's list. Transitions are left out,
// because they may lead to states that have not been read yet.
bool ReadState(ControllerBuild& build, const JsonValue& entry, const std::string& where, const std::string& layerName,
               StateConstant& state, std::string& name, std::string& error)
{
    // CheckMembers has to stay first in the chain, as the reads after it need an object. An absent
    // "speed" or "loop" leaves the value the new record came with.
    if (!CheckMembers(entry, {"name", "clip", "blendTree", "speed", "loop"}, where, error) ||
        !ReadName(entry, "name", where, name, error) || !ReadNumber(entry, "speed", where, state.m_Speed, error) ||
        !ReadBool(entry, "loop", where, state.m_Loop, error))
        return false;
    // A state "Run" in the layer "Base" gets the path "Base.Run". States sit directly in their
    // layer here, so the path and the full path are the same text and share one id.
    const std::string path = layerName + "." + name;
    state.m_NameID = NameID(name);
    state.m_PathID = NameID(path);
    state.m_FullPathID = NameID(path);
    build.Name(state.m_NameID, name);
    build.Name(state.m_PathID, path);
    const JsonValue* clip = Find(entry, "clip");
    const JsonValue* tree = Find(entry, "blendTree");
    if (clip != nullptr && tree != nullptr)
    {
        error = where + ": a state plays \"clip\" or \"blendTree\", not both";
        return false;
    }
    // One slot, to match the single synchronized layer that ReadStateMachine sets. It holds the
    // index of the state's blend tree; -1 stands for none and remains when the state has neither a
    // clip nor a tree.
    BlobArrayResize4(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, build.allocator, 1);
    state.m_BlendTreeConstantIndexArray[0] = -1;
    if (clip == nullptr && tree == nullptr)
        return true;
    BlendTreeConstant& constant = *AddRecords(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, 1, build.allocator);
    state.m_BlendTreeConstantIndexArray[0] = 0;
    if (tree != nullptr)
        return ReadBlendTree(build, *tree, At(where, "blendTree"), constant, error);
    uint32_t index = 0;
    if (!ClipIndex(build, entry, where, index, error))
        return false;
    // A plain clip is stored as a blend tree with a single leaf, so a state with a motion has the
    // same form in both cases.
    BlendTreeNodeConstant& leaf = *AddRecords(constant.m_NodeArray, constant.m_NodeCount, 1, build.allocator);
    leaf.m_ClipID = index;
    leaf.m_Duration = 1.0f;
    return true;
}

// Finds the state's position by name, which equals its index in the machine's state table because
// names are collected in that order. On failure index is left at states.size(), which is not a
// usable index.
bool StateIndex(const std::vector<std::string>& states, const JsonValue& object, const char* member, const std::string& where,
                uint32_t& index, std::string& error)
{
    std::string name;
    if (!ReadName(object, member, where, name, error))
        return false;
    for (index = 0; index < states.size(); ++index)
        if (states[index] == name)
            return true;
    error = At(where, member) + ": no state \"" + name + "\" in the layer";
    return false;
}

// Looks up the parameter before the mode, because its kind decides which modes are allowed. The
// condition then refers to the parameter by id, and an absent "threshold" leaves the record's own
// value.
bool ReadCondition(const ControllerBuild& build, const JsonValue& entry, const std::string& where, ConditionConstant& condition,
                   std::string& error)
{
    if (!CheckMembers(entry, {"parameter", "mode", "threshold"}, where, error))
        return false;
    std::string name, mode;
    if (!ReadName(entry, "parameter", where, name, error))
        return false;
    const Parameter* parameter = build.FindParameter(name);
    if (parameter == nullptr)
    {
        error = At(where, "parameter") + ": no parameter \"" + name + "\"";
        return false;
    }
    if (!ReadName(entry, "mode", where, mode, error) || !ReadNumber(entry, "threshold", where, condition.m_EventThreshold, error))
        return false;
    // The modes each type of parameter is tested by.
    struct Row
    {
        const char* name;
        uint32_t mode;
        // The one or two parameter kinds a mode accepts; a mode with just one repeats it, so the
        // test below needs no count.
        uint32_t kinds[2];
    };
    // "greater" on an int parameter passes and stores mode 3, while "equals" on a float or "ifNot"
    // on a trigger is refused.
    static const Row kModes[] = {{"if", 1, {kBoolValue, kTriggerValue}},  {"ifNot", 2, {kBoolValue, kBoolValue}},
                                 {"greater", 3, {kFloatValue, kIntValue}}, {"less", 4, {kFloatValue, kIntValue}},
                                 {"equals", 6, {kIntValue, kIntValue}},    {"notEqual", 7, {kIntValue, kIntValue}}};
    for (const Row& row : kModes)
        if (mode == row.name)
        {
            if (parameter->kind != row.kinds[0] && parameter->kind != row.kinds[1])
            {
                error = At(where, "mode") + ": \"" + mode + "\" does not test the parameter \"" + name + "\"";
                return false;
            }
            condition.m_ConditionMode = row.mode;
            condition.m_EventID = NameID(name);
            return true;
        }
    error = At(where, "mode") + ": \"if\", \"ifNot\", \"greater\", \"less\", \"equals\" or \"notEqual\", not \"" + mode + "\"";
    return false;
}

// Sorts a transition to the state it leaves (the any state last).
bool SortTransition(const JsonValue& entry, const std::string& where, const std::vector<std::string>& states,
                    std::vector<std::vector<const JsonValue*>>& fromState, std::string& error)
{
    // Checks the ends of the transition and files a pointer to its description; no record is made
    // yet, since the table of a state can be sized only when all its transitions are known.
    if (!CheckMembers(entry, {"from", "any", "to", "exitTime", "duration", "conditions"}, where, error))
        return false;
    bool any = false;
    if (!ReadBool(entry, "any", where, any, error))
        return false;
    // Equality catches both wrong forms at once: "any" true together with "from", and neither of
    // them. "any": false with a "from" is accepted.
    if (any == (Find(entry, "from") != nullptr))
    {
        error = where + ": a transition leaves \"from\" a state or \"any\" state";
        return false;
    }
    uint32_t from = 0, to = 0;
    if ((!any && !StateIndex(states, entry, "from", where, from, error)) || !StateIndex(states, entry, "to", where, to, error))
        return false;
    // The bucket after the last state collects the any-state transitions. With two states, buckets
    // 0 and 1 belong to them and bucket 2 to the any state.
    fromState[any ? states.size() : from].push_back(&entry);
    return true;
}

// Fills a transition whose description was checked.
bool FillTransition(const ControllerBuild& build, const JsonValue& entry, const std::string& where, const std::vector<std::string>& states,
                    const std::string& layerName, const std::string& source, TransitionConstant& transition, std::string& error)
{
    uint32_t to = 0;
    // The result is not tested because SortTransition has already resolved the same name against
    // the same list. Calling this without that step could leave to past the end of states.
    StateIndex(states, entry, "to", where, to, error);
    transition.m_DestinationState = to;
    // Gives texts such as "Base.Idle -> Base.Run", or "AnyState -> Base.Run" for the any state;
    // the id is the hash of this text.
    const std::string text = source + " -> " + layerName + "." + states[to];
    transition.m_ID = NameID(text);
    transition.m_FullPathID = transition.m_ID;
    const JsonValue* exitTime = Find(entry, "exitTime");
    // The presence of the member decides, not its value, so an "exitTime" of 0 still counts as
    // one.
    transition.m_HasExitTime = exitTime != nullptr;
    if (!ReadNumber(entry, "exitTime", where, transition.m_ExitTime, error) ||
        !ReadNumber(entry, "duration", where, transition.m_TransitionDuration, error))
        return false;
    // Checked after the read so that an absent "duration" is judged by the record's own value.
    // Zero is accepted.
    if (transition.m_TransitionDuration < 0.0f)
    {
        error = At(where, "duration") + ": not negative";
        return false;
    }
    const JsonValue* conditions = ReadArray(entry, "conditions", where, error);
    if (!error.empty())
        return false;
    const uint32_t n = conditions != nullptr ? conditions->Size() : 0;
    AddRecords(transition.m_ConditionConstantArray, transition.m_ConditionCount, n, build.allocator);
    // Conditions keep the order of the description. An absent or empty list makes no records and
    // the loop does not run.
    for (uint32_t c = 0; c < n; ++c)
        if (!ReadCondition(build, (*conditions)[c], where + "." + Element("conditions", c), *transition.m_ConditionConstantArray[c], error))
            return false;
    return true;
}

// Goes through the states, then the default state, then the transitions. The order matters: both
// later steps find states by name in the list the first one builds.
bool ReadStateMachine(ControllerBuild& build, const JsonValue& description, const std::string& where, const std::string& layerName,
                      StateMachineConstant& machine, std::string& error)
{
    if (!CheckMembers(description, {"defaultState", "states", "transitions"}, where, error))
        return false;
    machine.m_SynchronizedLayerCount = 1;
    const JsonValue* states = ReadArray(description, "states", where, error);
    if (!error.empty())
        return false;
    if (states == nullptr || states->Empty())
    {
        error = At(where, "states") + ": a non-empty array of states";
        return false;
    }
    std::vector<std::string> names;
    AddRecords(machine.m_StateConstantArray, machine.m_StateCount, states->Size(), build.allocator);
    for (rapidjson::SizeType s = 0; s < states->Size(); ++s)
    {
        std::string name;
        const std::string at = where + "." + Element("states", s);
        if (!ReadState(build, (*states)[s], at, layerName, *machine.m_StateConstantArray[s], name, error))
            return false;
        // The name is compared with the earlier states only and added afterwards, so a state does
        // not clash with itself. Names must be unique within a layer because transitions address
        // states by them; two layers may use the same name.
        for (const std::string& earlier : names)
            if (earlier == name)
            {
                error = At(at, "name") + ": a second state \"" + name + "\" in the layer";
                return false;
            }
        names.push_back(name);
    }
    // Optional: without "defaultState" the record keeps its initial index. StateIndex runs only
    // when the member exists, since it would refuse an absent one.
    if (Find(description, "defaultState") != nullptr && !StateIndex(names, description, "defaultState", where, machine.m_DefaultState, error))
        return false;

    // Per state (and, last, the any state) its transitions in description
    // order.
    const JsonValue* transitions = ReadArray(description, "transitions", where, error);
    if (!error.empty())
        return false;
    std::vector<std::vector<const JsonValue*>> fromState(names.size() + 1);
    for (rapidjson::SizeType t = 0; transitions != nullptr && t < transitions->Size(); ++t)
        if (!SortTransition((*transitions)[t], where + "." + Element("transitions", t), names, fromState, error))
            return false;
    // Recovers the place in the description by comparing addresses, so messages use the reader's
    // numbering: the first transition in a state's bucket may still be reported as
    // "transitions"[3]. transitions cannot be null here, as an entry exists only if the list did.
    const auto whereOf = [&](const JsonValue* entry)
    {
        for (rapidjson::SizeType t = 0; t < transitions->Size(); ++t)
            if (&(*transitions)[t] == entry)
                return where + "." + Element("transitions", t);
        return where;
    };
    // Runs one step beyond the last state on purpose; that step handles the any state's bucket and
    // must not index names or the state table.
    for (size_t s = 0; s <= names.size(); ++s)
    {
        const bool any = s == names.size();
        // Both are references to the fields of the record itself, so AddRecords fills the table of
        // the machine or of the state directly.
        OffsetPtr<OffsetPtr<TransitionConstant>>& table =
            any ? machine.m_AnyStateTransitionConstantArray : machine.m_StateConstantArray[uint32_t(s)]->m_TransitionConstantArray;
        uint32_t& count = any ? machine.m_AnyStateTransitionCount : machine.m_StateConstantArray[uint32_t(s)]->m_TransitionCount;
        AddRecords(table, count, uint32_t(fromState[s].size()), build.allocator);
        const std::string source = any ? std::string("AnyState") : layerName + "." + names[s];
        for (uint32_t t = 0; t < fromState[s].size(); ++t)
            if (!FillTransition(build, *fromState[s][t], whereOf(fromState[s][t]), names, layerName, source, *table[t], error))
                return false;
    }
    return true;
}

bool ReadLayers(ControllerBuild& build, const JsonValue* list, ControllerConstant& constant, std::string& error)
{
    // Null here means that "layers" is absent; a value of another type was refused before this
    // call.
    if (list == nullptr || list->Empty())
    {
        error = Member("layers") + ": a non-empty array of layers";
        return false;
    }
    const uint32_t n = list->Size();
    AddRecords(constant.m_LayerArray, constant.m_LayerCount, n, build.allocator);
    // Each layer gets a state machine of its own at the same index, which is why
    // m_StateMachineIndex is simply i below.
    AddRecords(constant.m_StateMachineArray, constant.m_StateMachineCount, n, build.allocator);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < n; ++i)
    {
        const JsonValue& entry = (*list)[i];
        const std::string where = Element("layers", i);
        if (!CheckMembers(entry, {"name", "weight", "blending", "stateMachine"}, where, error))
            return false;
        std::string name;
        if (!ReadName(entry, "name", where, name, error))
            return false;
        for (const std::string& earlier : names)
            if (earlier == name)
            {
                error = At(where, "name") + ": a second layer \"" + name + "\"";
                return false;
            }
        names.push_back(name);
        LayerConstant& layer = *constant.m_LayerArray[i];
        layer.m_StateMachineIndex = i;
        layer.m_Binding = NameID(name);
        layer.m_BodyMask = FullHumanPoseMask();
        // Set before the read, so a layer without "weight" gets the full weight of 1.
        layer.m_DefaultWeight = 1.0f;
        build.Name(layer.m_Binding, name);
        if (!ReadNumber(entry, "weight", where, layer.m_DefaultWeight, error))
            return false;
        if (const JsonValue* blending = Find(entry, "blending"))
        {
            // The type is tested before GetString, so a number or boolean ends in the refusal
            // below. Without the member the record's blending mode stays as it is.
            const bool additive = blending->IsString() && std::strcmp(blending->GetString(), "additive") == 0;
            if (!additive && !(blending->IsString() && std::strcmp(blending->GetString(), "override") == 0))
            {
                error = At(where, "blending") + ": \"override\" or \"additive\"";
                return false;
            }
            layer.m_LayerBlendingMode = additive ? 1 : 0;
        }
        const JsonValue* machine = Find(entry, "stateMachine");
        if (machine == nullptr)
        {
            error = At(where, "stateMachine") + " is required";
            return false;
        }
        // The layer's name is passed on because state paths and transition ids begin with it.
        if (!ReadStateMachine(build, *machine, At(where, "stateMachine"), name, *constant.m_StateMachineArray[i], error))
            return false;
    }
    return true;
}

// Puts the controller in made at once, so that it can be cleaned up after a refusal further down.
// Its constant data is attached only in the last step, and a refused controller is therefore
// returned without it.
bool BuildAnimatorControllerEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "animator controller", localID, parameters, error))
        return false;
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    controller->SetName(entry.name.c_str());
    made.push_back({controller, 0, nullptr});
    for (auto member = parameters.MemberBegin(); member != parameters.MemberEnd(); ++member)
        if (std::strcmp(member->name.GetString(), "parameters") != 0 && std::strcmp(member->name.GetString(), "layers") != 0)
        {
            error = "unknown parameter \"" + std::string(member->name.GetString()) +
                    "\"; an animator controller takes \"parameters\" and \"layers\"";
            return false;
        }
    const JsonValue* parameterList = ReadArray(parameters, "parameters", "", error);
    // Skipped after a failure so that the first message is kept instead of being overwritten by
    // one about "layers".
    const JsonValue* layerList = error.empty() ? ReadArray(parameters, "layers", "", error) : nullptr;
    if (!error.empty())
        return false;

    // The records come from the controller's own allocator, so the finished constant can be handed
    // to the controller without a copy made here.
    ControllerBuild build{*controller, controller->GetAllocator(), {}, {}};
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(build.allocator);
    // The order is required: ReadLayers resolves parameter names against the list that
    // ReadParameters fills.
    if (!ReadParameters(build, parameterList, *constant, error) || !ReadLayers(build, layerList, *constant, error))
        return false;
    // Appended in the order of build.clips, so that a clip id in a node is also the clip's
    // position in the controller's list. This relies on that list being empty beforehand, as it is
    // for a new controller.
    for (AnimationClip* clip : build.clips)
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>::FromInstanceID(clip->GetInstanceID()));
    // A null result means the records passed. The number of clips goes along so that clip ids can
    // be checked against it, and the check runs before the controller receives the data.
    if (const char* reason = CheckControllerConstant(*constant, uint32_t(build.clips.size())))
    {
        error = std::string("the compiled controller holds ") + reason;
        return false;
    }
    controller->SetControllerConstant(constant, uint32_t(BlobImageSize(*constant)));
    return true;
}
} // namespace animator_controller_kind

void RegisterAnimatorControllerAssetKind()
{
    RegisterAssetKind({kAnimatorControllerKind, AssetTarget::kSceneSharedAssets, &animator_controller_kind::BuildAnimatorControllerEntry});
}
