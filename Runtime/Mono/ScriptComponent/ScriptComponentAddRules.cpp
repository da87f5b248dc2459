/*
 * Supplies the script side of the rules for adding, matching and comparing components, as
 * functions handed to the engine through seams. When a script is to be added, its asset's kind is
 * checked first, then the single-instance rule, and then its required classes are gathered through
 * CollectComponentsToAdd into the same two lists. A refusal is a false or true result, depending
 * on the function, with a message written only if the caller passed a string for it. Matching
 * throughout rests on one test, in which a class matches itself and its ancestors. Components and
 * queued entries are both reduced to a managed class before that test.
 */
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/ManagedAttributeCaches.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/UnusedAssetManagedWalk.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A null on either side is no match, so callers may pass a class that did not resolve. With B
// derived from A, the pair (B, A) matches and (A, B) does not.
bool IsClassOrDerived(ScriptingClass klass, ScriptingClass base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassHasParent(klass, base));
}

// Null is the ordinary answer for an engine component, and callers branch on it.
MonoBehaviour* AsScriptHost(Component& component)
{
    return IsScriptComponentTypeIndex(component.GetRuntimeTypeIndex()) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}

// A script host's script class; an engine component's managed class.
ScriptingClass ManagedClassOfComponent(Component& component)
{
    // A script host answers with its own class even when that is null; it does not fall back to
    // the class mapped to its native type.
    if (MonoBehaviour* behaviour = AsScriptHost(component))
        return behaviour->GetClass();
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetClassForNativeType(component.GetRuntimeTypeIndex()) : nullptr;
}

// A queued entry has no component to ask yet, so the class comes from the entry itself. The
// entry's type must be set when it has no script class.
ScriptingClass ManagedClassOfEntry(const ComponentToAdd& entry)
{
    if (entry.scriptClass != nullptr)
        return entry.scriptClass;
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr ? manager->GetClassForNativeType(entry.type->GetRuntimeTypeIndex()) : nullptr;
}

bool ComponentMatchesManagedClass(Component& component, const managed::Class* klass)
{
    return IsClassOrDerived(ManagedClassOfComponent(component), klass);
}

// True means refused, the reverse of the collecting functions below. The search is for the class
// that carries the restriction, not for the class being added. If Base is restricted and A and B
// derive from it, adding B beside an A finds single = Base and existing = A: A derives from Base,
// so B is refused, and the longer message names Base as well.
bool RefuseSecondSingleInstance(GameObject& gameObject, ScriptingClass scriptClass, core::string* error)
{
    ScriptingClass single = GetParentTypeDisallowingMultipleInclusion(scriptClass);
    if (single == nullptr)
        return false;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = AsScriptHost(gameObject.GetComponentAtIndex(i));
        ScriptingClass existing = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        if (!IsClassOrDerived(existing, single))
            continue;
        if (error != nullptr)
            *error = existing == single
                         ? Format("Can't add '%s' to %s because a '%s' is already added to the game object!", GetScriptingClassName(scriptClass),
                                  gameObject.GetName(), GetScriptingClassName(existing))
                         : Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain "
                                  "one '%s' component.",
                                  GetScriptingClassName(scriptClass), gameObject.GetName(), GetScriptingClassName(existing),
                                  GetScriptingClassName(single));
        return true;
    }
    return false;
}

bool IsEngineNamespace(const char* nameSpace)
{
    // The 12 characters compared include the dot, so "VeltoEngine.UI" counts while
    // "VeltoEngineTools" does not. Case is ignored.
    return nameSpace != nullptr && (StrICmp(nameSpace, "VeltoEngine") == 0 || StrNICmp(nameSpace, "VeltoEngine.", 12) == 0);
}

// True means that the requirement is met, queued or skipped. Queued entries are looked at as well
// as existing components, so two scripts that need the same class do not queue it twice; a derived
// class also meets the requirement.
bool CollectRequiredClass(GameObject& gameObject, ScriptingClass required, ComponentAddList& addList, ComponentAddList& pending,
                          core::string* error)
{
    for (const ComponentToAdd& entry : pending)
        if (IsClassOrDerived(ManagedClassOfEntry(entry), required))
            return true;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (ComponentMatchesManagedClass(gameObject.GetComponentAtIndex(i), required))
            return true;
    // The native type is found by bare class name, so the namespace is tested first. Without that,
    // a user's script class named like an engine component would be taken for it. An engine class
    // with no native component type goes on to the script look-up below.
    if (IsEngineNamespace(GetScriptingClassNamespace(required)))
    {
        const Type* type = FindTypeByName(GetScriptingClassName(required));
        if (type != nullptr && type->IsDerivedFrom(TypeOf<Component>()))
        {
            // An abstract type cannot be created and nothing here can choose a concrete one, so
            // the add fails and the message lists the choices.
            if (type->IsAbstract())
            {
                if (error != nullptr)
                    *error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                    FormatConcreteComponentChoices(type).c_str(), gameObject.GetName());
                return false;
            }
            return CollectComponentsToAdd(gameObject, type, nullptr, addList, pending, error);
        }
    }
    // A script class without a script asset is skipped.
    Object* script = InstanceIDToObjectIfLoaded(GetScriptInstanceIDForClass(required));
    if (script == nullptr || !script->IsDerivedFrom<MonoScript>())
        return true;
    return CollectComponentsToAdd(gameObject, TypeOf<MonoBehaviour>(), required, addList, pending, error);
}

// Why a script asset's class cannot be added, or null when it can.
const char* ScriptStatusRefusal(int32_t status)
{
    // Each text is used as a format string with the script's name as its single argument, so a new
    // text must keep exactly one %s. Kinds without a case of their own get the default text.
    switch (status)
    {
        case kScriptKindBehaviour:
            return nullptr;
        case kScriptKindNotExisting:
            return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
        case kScriptKindInterface:
            return "Can't add script behaviour %s. The script can't be an interface!";
        case kScriptKindAbstract:
            return "Can't add script behaviour %s. The script class can't be abstract!";
        case kScriptKindBuilding:
            return "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
        case kScriptKindGeneric:
            return "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
        default:
            return "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    }
}

// False with the status message when the script asset cannot host a behaviour.
bool ScriptStatusAllowsAdding(const MonoScript& script, core::string* error)
{
    const char* refusal = ScriptStatusRefusal(script.GetScriptKind());
    if (refusal == nullptr)
        return true;
    if (error != nullptr)
        *error = Format(refusal, script.GetName());
    return false;
}

// A null class has no requirements and passes. Both refusals come before the required classes, so
// a script refused by them leaves the lists as they were.
bool CollectScriptRequirements(GameObject& gameObject, const managed::Class* scriptClass, ComponentAddList& addList, ComponentAddList& pending,
                               core::string* error)
{
    if (scriptClass == nullptr)
        return true;
    // A class without a script asset is not checked for its status.
    const ScriptingManager* manager = GetScriptingManager();
    const MonoScript* script = manager != nullptr ? manager->FindScriptByClass(scriptClass) : nullptr;
    if (script != nullptr && !ScriptStatusAllowsAdding(*script, error))
        return false;
    if (RefuseSecondSingleInstance(gameObject, scriptClass, error))
        return false;
    dynamic_array<ScriptingClass> required(kMemTempAlloc);
    GetRequiredComponentClasses(scriptClass, required);
    // The first requirement that fails ends the loop, and entries gathered for earlier ones are
    // not taken back here. The lists are therefore meaningful only when the result is true.
    for (ScriptingClass each : required)
        if (each != nullptr && !CollectRequiredClass(gameObject, each, addList, pending, error))
            return false;
    return true;
}

// The result says whether a script of that name is listed, not whether it can be used. It can be
// true with a null class and the reason in error, so a caller must look at the class too.
bool FindScriptClassByName(const char* className, const managed::Class** scriptClass, core::string* error)
{
    *scriptClass = nullptr;
    const ScriptingManager* manager = GetScriptingManager();
    const MonoScript* script = manager != nullptr ? manager->FindScriptByName(core::string(className)) : nullptr;
    if (script == nullptr)
        return false;
    *scriptClass = script->GetScriptCacheClass();
    // A listed script whose class never resolved is refused with its status.
    if (*scriptClass == nullptr && error != nullptr)
    {
        // A script of the behaviour kind has no refusal text even though its class is null here.
        // The text for kScriptKindMissing then stands in, so Format is not given a null format.
        const char* refusal = ScriptStatusRefusal(script->GetScriptKind());
        *error = Format(refusal != nullptr ? refusal : ScriptStatusRefusal(kScriptKindMissing), script->GetName());
    }
    return true;
}

// False means either that the component is no script host or that it did not survive having its
// script set; in the second case the caller must not touch it again.
bool SetScriptOfNewHost(Component& component, const managed::Class* scriptClass)
{
    MonoBehaviour* behaviour = AsScriptHost(component);
    if (behaviour == nullptr)
        return false;
    const InstanceID id = behaviour->GetInstanceID();
    behaviour->GetMonoBehaviourReference().SetScriptByClass(*behaviour, scriptClass, nullptr);
    // The ID was read before the script was set, because the component may be gone by now. Only
    // the address is compared.
    return InstanceIDToObjectIfLoaded(id) == behaviour;
}

// Gives an empty string instead of null, so the result can go straight into a message.
const char* ScriptClassNameOf(Component& component)
{
    MonoBehaviour* behaviour = AsScriptHost(component);
    ScriptingClass klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    return klass != nullptr ? GetScriptingClassName(klass) : "";
}

bool RunSameScript(Component& first, Component& second)
{
    MonoBehaviour* a = AsScriptHost(first);
    MonoBehaviour* b = AsScriptHost(second);
    if (a == nullptr || b == nullptr)
        return false;
    // Script assets decide as soon as one side has one: an asset on one side and none on the other
    // is a mismatch, even if the classes are equal. Classes are compared only when neither has an
    // asset, and two unresolved classes do not count as the same.
    if (a->GetScriptInstanceID() != kInstanceIDNone || b->GetScriptInstanceID() != kInstanceIDNone)
        return a->GetScriptInstanceID() == b->GetScriptInstanceID();
    return a->GetClass() != nullptr && a->GetClass() == b->GetClass();
}
// The class a script component's script names, for the messages of a file
// read: the loaded script asset's class name, else the class of its instance;
// null for anything else or when neither is known. Nothing is loaded to answer.
const char* ScriptClassNameForMessages(Object& object)
{
    if (!object.IsDerivedFrom<MonoBehaviour>())
        return nullptr;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    if (behaviour.GetScriptInstanceID() != kInstanceIDNone)
    {
        // An asset that is not loaded, or has an empty class name, falls through to the class of
        // the instance.
        Object* script = InstanceIDToObjectIfLoaded(behaviour.GetScriptInstanceID());
        if (script != nullptr && script->IsDerivedFrom<MonoScript>() && !static_cast<MonoScript*>(script)->GetScriptClassName().empty())
            return static_cast<MonoScript*>(script)->GetScriptClassName().c_str();
    }
    ScriptingClass klass = behaviour.GetClass();
    return klass != nullptr ? GetScriptingClassName(klass) : nullptr;
}
// Whether a script component runs the script asset's class or one derived
// from it; nothing for another object than a script asset or an asset whose
// class never resolved.
bool ComponentRunsScript(Component& component, Object& script)
{
    if (!script.IsDerivedFrom<MonoScript>())
        return false;
    const managed::Class* scriptClass = static_cast<MonoScript&>(script).GetScriptCacheClass();
    return scriptClass != nullptr && ComponentMatchesManagedClass(component, scriptClass);
}
} // namespace

// The functions above are local to this source file, so other code reaches them only through the
// pointers set here. A new rule needs its slot filled before the matching Install call.
void InstallScriptComponentAddRules()
{
    ScriptComponentAddRules rules;
    rules.collectScriptRequirements = &CollectScriptRequirements;
    rules.setScript = &SetScriptOfNewHost;
    rules.findScriptClassByName = &FindScriptClassByName;
    rules.componentMatchesClass = &ComponentMatchesManagedClass;
    rules.scriptClassName = &ScriptClassNameOf;
    rules.sameScript = &RunSameScript;
    Seam<ScriptComponentAddRules>::Install(rules);
    ScriptClassNameServices names;
    names.query = &ScriptClassNameForMessages;
    Seam<ScriptClassNameServices>::Install(names);
    ScriptComponentMatchServices matching;
    matching.matches = &ComponentRunsScript;
    Seam<ScriptComponentMatchServices>::Install(matching);
    InstallUnusedAssetManagedWalk();
}

// The install and clean-up functions are passed by address; the registration decides when they
// run.
void RegisterScriptComponentModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallScriptComponentAddRules);
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(MonoBehaviour));
    registration.AtScriptComponentCleanup(&ReleaseScriptComponentAtEngineCleanup);
}
