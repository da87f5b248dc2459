#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{
// System.StringComparison.
enum class StringComparison : int32_t
{
    CurrentCulture = 0,
    CurrentCultureIgnoreCase = 1,
    InvariantCulture = 2,
    InvariantCultureIgnoreCase = 3,
    Ordinal = 4,
    OrdinalIgnoreCase = 5,
};
} // namespace managed

MANAGED_ENUM(managed::StringComparison)

namespace managed
{
// The class library's System.String members beyond the runtime's basics, as
// static functions taking the string first (a null string there raises
// System.NullReferenceException, as a call on null would). Texts are compared
// and searched unit by unit; the culture is always the invariant one (see
// Compare). Number and object texts are those of the invariant culture.
class Strings
{
public:
    static bool IsNullOrEmpty(const String* value) { return value == nullptr || value->GetLength() == 0; }

    // A null part counts as empty.
    static Ref<String> Concat(const String* a, const String* b);
    static Ref<String> Concat(const String* a, const String* b, const String* c);

    // Null sorts before every text. The culture order: texts compare by their
    // case-folded units first; texts equal but for case order lower case
    // first, at the first unit where case differs. Case folding covers the
    // ASCII and Latin-1 letters.
    static int32_t Compare(const String* a, const String* b);
    static int32_t Compare(const String* a, const String* b, bool ignoreCase);
    static int32_t Compare(const String* a, const String* b, StringComparison comparison);
    // Unit by unit; the sign of the first difference, or of the length difference.
    static int32_t CompareOrdinal(const String* a, const String* b);
    static bool Equals(const String* a, const String* b, StringComparison comparison);

    // startIndex may equal the length (an empty result); outside 0..length,
    // or a length past the end, raises System.ArgumentOutOfRangeException.
    static Ref<String> Substring(const String* s, int32_t startIndex);
    static Ref<String> Substring(const String* s, int32_t startIndex, int32_t length);

    // Ordinal searches; -1 when absent. An empty value is found at startIndex
    // (IndexOf) or at the last position (LastIndexOf). A null value raises
    // System.ArgumentNullException, a startIndex outside 0..length
    // System.ArgumentOutOfRangeException.
    static int32_t IndexOf(const String* s, char16_t value, int32_t startIndex = 0);
    static int32_t IndexOf(const String* s, const String* value, int32_t startIndex = 0);
    static int32_t LastIndexOf(const String* s, char16_t value);
    static int32_t LastIndexOf(const String* s, const String* value);
    static bool StartsWith(const String* s, const String* value);
    static bool EndsWith(const String* s, const String* value);
    static bool Contains(const String* s, const String* value);

    // String.Format: composite formatting of the arguments (null arguments
    // give empty text). A null format raises System.ArgumentNullException; a
    // malformed one, an index past the arguments or a format an argument
    // refuses raises System.FormatException.
    static Ref<String> Format(const String* format, Array<Ref<Object>>* args);
    template <class... A> static Ref<String> Format(const String* format, const A&... args);
    static Ref<String> FormatObjects(const String* format, Object* const* args, int32_t count);
    static void AppendFormat(dynamic_array<char16_t>& out, const String* format, Object* const* args, int32_t count);

    // The text of an object as formatting shows it: empty for null; a boxed
    // number, boolean or character as its invariant text under `format`; an
    // IFormattable object through its ToString(format, null); any other object
    // through ToString (the format is ignored). Answers false for a format a
    // number does not know.
    static bool AppendObject(dynamic_array<char16_t>& out, Object* value, std::u16string_view format);
    static Ref<String> ToString(Object* value);

    // Number texts in the invariant culture; a format the number does not know
    // raises System.FormatException.
    static Ref<String> ToString(int32_t value, const String* format = nullptr);
    static Ref<String> ToString(uint32_t value, const String* format = nullptr);
    static Ref<String> ToString(int64_t value, const String* format = nullptr);
    static Ref<String> ToString(uint64_t value, const String* format = nullptr);
    static Ref<String> ToString(float value, const String* format = nullptr);
    static Ref<String> ToString(double value, const String* format = nullptr);
    // "True" or "False".
    static Ref<String> ToString(bool value);

    static std::u16string_view View(const String* s)
    {
        return s ? std::u16string_view(s->GetChars(), static_cast<size_t>(s->GetLength())) : std::u16string_view();
    }
    static Ref<String> FromUnits(std::u16string_view units);

    // Lists the members above that System.String has on String's class:
    // statics as static methods, those taking the string first as instance
    // methods. String::Describe calls it.
    static void DescribeMembers(ClassBuilder<String>& d);

private:
    template <class A> static Ref<Object> ToObject(const A& value)
    {
        if constexpr (std::is_pointer_v<A> || std::is_null_pointer_v<A>)
            return Ref<Object>(value);
        else if constexpr (requires { value.GetObject(); })
            return Ref<Object>::FromObject(value.GetObject());
        else
            return Box<A>(value);
    }
};

template <class... A> Ref<String> Strings::Format(const String* format, const A&... args)
{
    if constexpr (sizeof...(A) == 0)
        return FormatObjects(format, nullptr, 0);
    else
    {
        const Ref<Object> objects[] = {ToObject(args)...};
        Object* pointers[sizeof...(A)];
        for (size_t i = 0; i < sizeof...(A); ++i)
            pointers[i] = objects[i].GetObject();
        return FormatObjects(format, pointers, static_cast<int32_t>(sizeof...(A)));
    }
}
} // namespace managed
