/*
 * Answers two lookups over described classes: a method by name and argument classes, and a class
 * by its written type name. The method search climbs from the given class through its parents,
 * filters candidates by name and binding flags, then grades their parameters as exact, assignable
 * or unfit. The type search splits the text at its first comma, picks a single image from the
 * assembly part, finds the outermost class there and descends one '+' at a time. Both answer null
 * on failure.
 */
#include "Host/ManagedRuntime/Reflection.h"

#include <cstring>
#include <string_view>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Utilities/CoreString.h"

namespace managed
{

bool IsAssignableTo(const Class* from, const Class* to)
{
    if (!from || !to)
        return false;
    if (from == to)
        return true;
    // Settled before the subclass test, so the answer for Object does not depend on what
    // IsSubclassOf says about `from`.
    if (to == Object::StaticClass())
        return true;
    return from->IsSubclassOf(to);
}

namespace
{
// The flags must name both a kind and a visibility. kBindingInstance alone (4) matches nothing,
// because the last test finds no visibility bit; 4 | 16 = 20 matches public instance methods.
bool PassesBindingFlags(const Method& method, uint32_t bindingFlags, bool inherited)
{
    // The access level is a value inside the masked bits, so it is compared whole rather than
    // tested bit by bit.
    const uint32_t access = method.GetFlags() & kMethodAccessMask;
    if (inherited && access == kMethodPrivate)
        return false;
    if ((bindingFlags & (method.IsInstance() ? kBindingInstance : kBindingStatic)) == 0)
        return false;
    // Any access level other than public counts as non-public here.
    return (bindingFlags & (access == kMethodPublic ? kBindingPublic : kBindingNonPublic)) != 0;
}

enum class ParameterFit
{
    kNone,
    kAssignable,
    kExact,
};

ParameterFit FitParameters(const Method& method, const Class* const* parameterClasses, int parameterCount)
{
    if (method.GetParameterCount() != parameterCount)
        return ParameterFit::kNone;
    bool exact = true;
    for (int i = 0; i < parameterCount; ++i)
    {
        const TypeRef& declared = method.GetParameterType(i);
        // Refused even when the class itself would match, since the request has no way to ask for
        // a by-reference parameter.
        if (declared.byRef)
            return ParameterFit::kNone;
        if (declared.klass != parameterClasses[i])
        {
            // A null requested class ends here as unfit when the parameter has a class, because
            // IsAssignableTo refuses null.
            if (!IsAssignableTo(parameterClasses[i], declared.klass))
                return ParameterFit::kNone;
            exact = false;
        }
    }
    return exact ? ParameterFit::kExact : ParameterFit::kAssignable;
}
} // namespace

const Method* FindMethodByParameters(const Class* klass, const char* name, const Class* const* parameterClasses, int parameterCount,
                                     uint32_t bindingFlags)
{
    if (!klass || !name || parameterCount < 0 || (parameterCount > 0 && !parameterClasses))
        return nullptr;
    // Kept as a fallback while the walk goes on, because an exact match in a base class still
    // beats it. Asked for (String), a derived M(Object) is remembered, but a base M(String) is
    // returned.
    const Method* firstAssignable = nullptr;
    for (const Class* owner = klass; owner; owner = owner->GetParent())
    {
        for (const Method* method : owner->GetMethods())
        {
            if (std::strcmp(method->GetName(), name) != 0 || !PassesBindingFlags(*method, bindingFlags, owner != klass))
                continue;
            const ParameterFit fit = FitParameters(*method, parameterClasses, parameterCount);
            if (fit == ParameterFit::kExact)
                return method;
            // Only the first one is kept; the walk starts at the most derived class, so later
            // candidates never replace it.
            if (fit == ParameterFit::kAssignable && !firstAssignable)
                firstAssignable = method;
        }
    }
    return firstAssignable;
}

namespace
{
std::string_view TrimTypeNamePart(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsPlainTypeNameSegment(std::string_view segment)
{
    // The empty case must come first, as front() and back() need at least one character. It also
    // refuses names such as "A+" or "+B", whose split leaves an empty piece.
    if (segment.empty() || segment.front() == '.' || segment.back() == '.')
        return false;
    for (size_t i = 0; i < segment.size(); ++i)
    {
        const char c = segment[i];
        if (c == '[' || c == ']' || c == '*' || c == '&' || c == ' ' || c == '\t' || c == '=' || c == '/' || c == ',')
            return false;
        if (c == '.' && i + 1 < segment.size() && segment[i + 1] == '.')
            return false;
    }
    return true;
}

// The assembly part: its name first, then only the qualifiers the lookup
// ignores. Answers false for anything else.
bool ParseAssemblyPart(std::string_view rest, std::string_view& assembly)
{
    size_t comma = rest.find(',');
    // Without a comma the position is npos, and substr then takes the whole rest.
    assembly = TrimTypeNamePart(rest.substr(0, comma));
    if (assembly.empty() || assembly.find('=') != std::string_view::npos || assembly.find(' ') != std::string_view::npos)
        return false;
    while (comma != std::string_view::npos)
    {
        // Each pass drops the text up to the previous comma and reads one qualifier. For "Lib,
        // Version=1" the second piece is " Version=1", trimmed before its key is compared. A
        // trailing comma leaves an empty piece without '=', which is refused.
        rest.remove_prefix(comma + 1);
        comma = rest.find(',');
        const std::string_view qualifier = TrimTypeNamePart(rest.substr(0, comma));
        const size_t equals = qualifier.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view key = TrimTypeNamePart(qualifier.substr(0, equals));
        if (key != "Version" && key != "Culture" && key != "PublicKeyToken")
            return false;
    }
    return true;
}

const Image* FindImageByAssemblyName(std::string_view assembly)
{
    for (const Image* image : GetImages())
    {
        // The name may be given either way, as the assembly name or as the file name; the first
        // image that matches wins.
        if (assembly == image->GetAssemblyName() || assembly == image->GetFileName())
            return image;
    }
    return nullptr;
}

const Class* FindNestedClass(const Class* outer, std::string_view name)
{
    // Held for the whole walk over the nested classes, because this lock guards class building.
    MetadataLock lock;
    for (const Class* nested : outer->GetNestedTypes())
    {
        if (name == nested->GetName())
            return nested;
    }
    return nullptr;
}
} // namespace

const Class* FindClassByTypeName(const char* typeName)
{
    if (!typeName)
        return nullptr;
    const std::string_view text(typeName);
    const size_t comma = text.find(',');
    const std::string_view fullName = TrimTypeNamePart(text.substr(0, comma));
    const Image* image = nullptr;
    if (comma == std::string_view::npos)
        image = GetCorlibImage();
    else
    {
        std::string_view assembly;
        if (!ParseAssemblyPart(text.substr(comma + 1), assembly))
            return nullptr;
        image = FindImageByAssemblyName(assembly);
    }
    if (!image || fullName.empty())
        return nullptr;

    // From here on `plus` is an index into fullName, or npos once no nested name is left.
    size_t plus = fullName.find('+');
    const std::string_view outerName = fullName.substr(0, plus);
    if (!IsPlainTypeNameSegment(outerName))
        return nullptr;
    const size_t dot = outerName.rfind('.');
    // The last dot divides namespace from name: "A.B.C" gives "A.B" and "C", and a name without
    // dots has an empty namespace. The copies supply the terminated strings that FindClass is
    // given.
    const core::string nameSpace(dot == std::string_view::npos ? std::string_view() : outerName.substr(0, dot), kMemTempAlloc);
    const core::string name(dot == std::string_view::npos ? outerName : outerName.substr(dot + 1), kMemTempAlloc);
    const Class* klass = image->FindClass(nameSpace.c_str(), name.c_str());
    while (klass && plus != std::string_view::npos)
    {
        std::string_view rest = fullName.substr(plus + 1);
        plus = rest.find('+');
        const std::string_view nestedName = rest.substr(0, plus);
        // Turns the index within `rest` back into one within fullName. For "A+B+C" the first pass
        // has rest "B+C" with '+' at 1, and 1 + (5 - 3) = 3 is the second '+'.
        if (plus != std::string_view::npos)
            plus += fullName.size() - rest.size();
        // Only the outermost class carries a namespace, so a dot in a nested name is malformed.
        if (!IsPlainTypeNameSegment(nestedName) || nestedName.find('.') != std::string_view::npos)
            return nullptr;
        klass = FindNestedClass(klass, nestedName);
    }
    return klass;
}

} // namespace managed
