/*
 * Implements comparing, searching, cutting, joining and formatting of managed strings, and turns
 * boxed values and numbers into text. Searches and comparisons look at UTF-16 code units; case
 * folding covers the ASCII and Latin-1 letters, and no culture data is consulted. Composite
 * formatting runs from Format through AppendFormat into AppendComposite, which is handed
 * FormatArgument as its callback; that leads to AppendObject, which picks a formatter by the kind
 * of the boxed value. BoxedValueToString and AppendObject can reach each other, so the kinds they
 * handle must stay in step.
 */
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"

#include <cstring>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/CompositeFormat.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/NumberFormatting.h"

void managed::ClassOf<managed::StringComparison>::Describe(ClassBuilder<managed::StringComparison>& d)
{
    d.Name("System", "StringComparison", managed::kCorlibFileName);
}
MANAGED_ENUM_DEFINE(managed::StringComparison)

namespace managed
{
namespace
{
// Stands in for the null check on the target of an instance call, since these functions get the
// target as an ordinary pointer. A null target raises System.NullReferenceException, whereas a
// null argument goes through ArgumentView and raises System.ArgumentNullException.
const String& Receiver(const String* s)
{
    if (!s)
        RaiseNullReferenceException();
    return *s;
}

std::u16string_view ArgumentView(const String* value, const char* paramName)
{
    if (!value)
        RaiseArgumentNullException(paramName);
    return Strings::View(value);
}

// Simple case folding of the ASCII and Latin-1 letters.
char16_t FoldCase(char16_t c)
{
    // The lower case letter lies 32 above the upper case one in both ranges: 'A' (0x41) gives 'a'
    // (0x61), and 0xC0 gives 0xE0.
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    // 0xD7 is the multiplication sign, which sits among the letters but has no case. The range
    // stops at 0xDE because 0xDF, the sharp s, is already lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 32);
    return c;
}

// True for the letters that FoldCase changes; digits, signs and letters outside its two ranges
// count as not upper case.
bool IsUpper(char16_t c)
{
    return FoldCase(c) != c;
}

int32_t Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Orders two texts by their first differing unit, folded to lower case if asked, and otherwise by
// length. Folding can reverse an order: 'Z' (0x5A) comes before 'a' (0x61) as it stands, but after
// it once folded to 'z'.
int32_t CompareUnits(std::u16string_view a, std::u16string_view b, bool fold)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        const char16_t x = fold ? FoldCase(a[i]) : a[i];
        const char16_t y = fold ? FoldCase(b[i]) : b[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text is a prefix of the other here, so the shorter one comes first: "ab" against "abc"
    // gives -1. The 64-bit difference keeps its sign where the unsigned sizes would wrap.
    return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

// Lets case decide only when the texts are otherwise equal, with lower case first. Thus "a" comes
// before "B", though its code is higher, and "a" comes before "A".
int32_t CompareCulture(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    const int32_t folded = CompareUnits(a, b, true);
    if (folded != 0 || ignoreCase)
        return folded;
    // A folded result of 0 means both texts have the same length, so b[i] is in range. The first
    // unit that differs in case settles the order: "aB" against "Ab" stops at index 0 and gives
    // -1. If no unit differs, the comparison below gives 0.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) == FoldCase(b[i]))
            return IsUpper(a[i]) ? 1 : -1;
    return CompareUnits(a, b, false);
}

// Null first, then `compare` of the texts.
template <class F> int32_t CompareNullable(const String* a, const String* b, F compare)
{
    // Covers two nulls as well as a string compared with itself, so exactly one pointer can be
    // null in the tests that follow.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return compare(Strings::View(a), Strings::View(b));
}

// A start equal to the length is allowed: it stands for the empty rest of the text, where a search
// or a cut may still begin.
void CheckStartIndex(int32_t startIndex, int32_t length)
{
    if (startIndex < 0 || startIndex > length)
        RaiseArgumentOutOfRangeException("startIndex",
                                         "Index was out of range. Must be non-negative and less than or equal to the size of the string.");
}

// What AppendComposite hands back to FormatArgument through its untyped userData pointer. It
// borrows the argument array and holds no count, so it must not outlive the call that set it up.
struct FormatArguments
{
    Object* const* args;
};

// Does no range check on the index; the argument count is given to AppendComposite, which reports
// an index outside it as kIndexOutOfRange.
bool FormatArgument(void* userData, int32_t index, std::u16string_view format, dynamic_array<char16_t>& out)
{
    return Strings::AppendObject(out, static_cast<FormatArguments*>(userData)->args[index], format);
}

// Shared body of the numeric ToString overloads: append gets the format and the output array, and
// returns false to refuse the format, which becomes a System.FormatException.
template <class Append> Ref<String> NumberText(const String* format, Append append)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    if (!append(Strings::View(format), text))
        RaiseFormatException("Format specifier was invalid.");
    return Strings::FromUnits(std::u16string_view(text.data(), text.size()));
}
} // namespace

// Method registers functions whose parameters are all arguments. TargetFirstMethod is for those
// that take the string itself as first parameter, so their Params lists start at the second one:
// Substring(s, startIndex) names just "startIndex".
void Strings::DescribeMembers(ClassBuilder<String>& d)
{
    using S = const String*;
    constexpr uint32_t kPublic = kMethodPublic | kMethodHideBySig;
    d.Method<&Strings::IsNullOrEmpty>("IsNullOrEmpty", kPublic).Params({"value"});
    d.Method<Ref<String>(S, S), &Strings::Concat>("Concat", kPublic).Params({"str0", "str1"});
    d.Method<Ref<String>(S, S, S), &Strings::Concat>("Concat", kPublic).Params({"str0", "str1", "str2"});
    d.Method<int32_t(S, S), &Strings::Compare>("Compare", kPublic).Params({"strA", "strB"});
    d.Method<int32_t(S, S, bool), &Strings::Compare>("Compare", kPublic).Params({"strA", "strB", "ignoreCase"});
    d.Method<int32_t(S, S, StringComparison), &Strings::Compare>("Compare", kPublic)
        .Params({"strA", "strB", "comparisonType"});
    d.Method<&Strings::CompareOrdinal>("CompareOrdinal", kPublic).Params({"strA", "strB"});
    d.Method<bool(S, S, StringComparison), &Strings::Equals>("Equals", kPublic).Params({"a", "b", "comparisonType"});
    d.Method<Ref<String>(S, Array<Ref<Object>>*), &Strings::Format>("Format", kPublic).Params({"format", "args"});
    d.TargetFirstMethod<Ref<String>(S, int32_t), &Strings::Substring>("Substring", kPublic).Params({"startIndex"});
    d.TargetFirstMethod<Ref<String>(S, int32_t, int32_t), &Strings::Substring>("Substring", kPublic)
        .Params({"startIndex", "length"});
    d.TargetFirstMethod<int32_t(S, char16_t, int32_t), &Strings::IndexOf>("IndexOf", kPublic)
        .Params({"value", "startIndex"});
    d.TargetFirstMethod<int32_t(S, S, int32_t), &Strings::IndexOf>("IndexOf", kPublic).Params({"value", "startIndex"});
    d.TargetFirstMethod<int32_t(S, char16_t), &Strings::LastIndexOf>("LastIndexOf", kPublic).Params({"value"});
    d.TargetFirstMethod<int32_t(S, S), &Strings::LastIndexOf>("LastIndexOf", kPublic).Params({"value"});
    d.TargetFirstMethod<&Strings::StartsWith>("StartsWith", kPublic).Params({"value"});
    d.TargetFirstMethod<&Strings::EndsWith>("EndsWith", kPublic).Params({"value"});
    d.TargetFirstMethod<&Strings::Contains>("Contains", kPublic).Params({"value"});
}

Ref<String> Strings::FromUnits(std::u16string_view units)
{
    // String lengths are int32_t, so a larger size must be refused before the cast below could
    // change it.
    if (units.size() > 0x7FFFFFFF)
        RaiseOutOfMemoryException();
    return String::CreateFromUTF16(units.data(), static_cast<int32_t>(units.size()));
}

Ref<String> Strings::Concat(const String* a, const String* b)
{
    return Concat(a, b, nullptr);
}

Ref<String> Strings::Concat(const String* a, const String* b, const String* c)
{
    const std::u16string_view parts[] = {View(a), View(b), View(c)};
    // Three lengths that each fit in 32 bits can add up to more, so the sum is kept in 64 bits
    // until it has been checked.
    int64_t length = 0;
    for (std::u16string_view part : parts)
        length += static_cast<int64_t>(part.size());
    if (length > 0x7FFFFFFF)
        RaiseOutOfMemoryException();
    // Allocating the full length once lets the parts be written straight into the result, with no
    // intermediate string.
    Ref<String> result = String::Allocate(static_cast<int32_t>(length));
    char16_t* out = result->GetMutableChars();
    for (std::u16string_view part : parts)
    {
        // An empty view may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (!part.empty())
            std::memcpy(out, part.data(), part.size() * sizeof(char16_t));
        out += part.size();
    }
    return result;
}

int32_t Strings::Compare(const String* a, const String* b)
{
    return Compare(a, b, false);
}

int32_t Strings::Compare(const String* a, const String* b, bool ignoreCase)
{
    return CompareNullable(a, b, [ignoreCase](std::u16string_view x, std::u16string_view y) { return CompareCulture(x, y, ignoreCase); });
}

int32_t Strings::Compare(const String* a, const String* b, StringComparison comparison)
{
    switch (comparison)
    {
    // The current culture is treated like the invariant one, so results do not depend on the
    // machine's settings.
    case StringComparison::CurrentCulture:
    case StringComparison::InvariantCulture:
        return Compare(a, b, false);
    case StringComparison::CurrentCultureIgnoreCase:
    case StringComparison::InvariantCultureIgnoreCase:
        return Compare(a, b, true);
    case StringComparison::Ordinal:
        return CompareOrdinal(a, b);
    // Folds case as the culture comparisons do, but has no second pass, so texts that differ in
    // case alone compare as 0.
    case StringComparison::OrdinalIgnoreCase:
        return CompareNullable(a, b, [](std::u16string_view x, std::u16string_view y) { return CompareUnits(x, y, true); });
    }
    // Reached for a number that is none of the enum's values, which a caller can produce with a
    // cast.
    RaiseArgumentException("The string comparison type passed in is currently not supported.", "comparisonType");
}

int32_t Strings::CompareOrdinal(const String* a, const String* b)
{
    return CompareNullable(a, b, [](std::u16string_view x, std::u16string_view y) { return CompareUnits(x, y, false); });
}

bool Strings::Equals(const String* a, const String* b, StringComparison comparison)
{
    // Ordinal equality needs no order, so it goes to String::Equals; the other kinds are equal
    // when Compare gives 0.
    if (comparison == StringComparison::Ordinal)
        return String::Equals(a, b);
    return Compare(a, b, comparison) == 0;
}

Ref<String> Strings::Substring(const String* s, int32_t startIndex)
{
    // A start past the end gives a negative length here (3 units, start 5: -2), but the call
    // checks the start first, so the exception names startIndex and not length.
    return Substring(s, startIndex, Receiver(s).GetLength() - startIndex);
}

Ref<String> Strings::Substring(const String* s, int32_t startIndex, int32_t length)
{
    const int32_t total = Receiver(s).GetLength();
    CheckStartIndex(startIndex, total);
    // Follows the start check, so total - startIndex lies in 0..total and cannot overflow, as
    // startIndex + length could.
    if (length < 0 || length > total - startIndex)
        RaiseArgumentOutOfRangeException("length", "Index and length must refer to a location within the string.");
    // The whole text is asked for, so the same string object is returned instead of a copy.
    // Callers must not take the result for a new object.
    if (startIndex == 0 && length == total)
        return Ref<String>(const_cast<String*>(s));
    return String::CreateFromUTF16(s->GetChars() + startIndex, length);
}

int32_t Strings::IndexOf(const String* s, char16_t value, int32_t startIndex)
{
    const std::u16string_view text = View(&Receiver(s));
    CheckStartIndex(startIndex, s->GetLength());
    // With a start equal to the length there is nothing left to search, and the result is -1.
    const size_t found = text.find(value, static_cast<size_t>(startIndex));
    return found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found);
}

int32_t Strings::IndexOf(const String* s, const String* value, int32_t startIndex)
{
    const std::u16string_view text = View(&Receiver(s));
    const std::u16string_view pattern = ArgumentView(value, "value");
    CheckStartIndex(startIndex, s->GetLength());
    // An empty pattern is found at the start itself, even at the end of the text: in "abc" from 3
    // the result is 3.
    const size_t found = text.find(pattern, static_cast<size_t>(startIndex));
    return found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found);
}

int32_t Strings::LastIndexOf(const String* s, char16_t value)
{
    const size_t found = View(&Receiver(s)).rfind(value);
    return found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found);
}

int32_t Strings::LastIndexOf(const String* s, const String* value)
{
    const std::u16string_view text = View(&Receiver(s));
    const std::u16string_view pattern = ArgumentView(value, "value");
    // An empty pattern gives the index of the last unit, 2 for "abc", and 0 for an empty text. The
    // rfind below would answer 3, the position after the end.
    if (pattern.empty())
        return text.empty() ? 0 : static_cast<int32_t>(text.size()) - 1;
    const size_t found = text.rfind(pattern);
    return found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found);
}

bool Strings::StartsWith(const String* s, const String* value)
{
    const std::u16string_view text = View(&Receiver(s));
    // Compares code units exactly, with no case folding; an empty value matches any text. The
    // target is checked before the argument, so if both are null the null reference is the one
    // raised.
    return text.starts_with(ArgumentView(value, "value"));
}

bool Strings::EndsWith(const String* s, const String* value)
{
    const std::u16string_view text = View(&Receiver(s));
    return text.ends_with(ArgumentView(value, "value"));
}

bool Strings::Contains(const String* s, const String* value)
{
    // The null checks are those of IndexOf. An empty value is found at 0 and so counts as
    // contained.
    return IndexOf(s, value, 0) >= 0;
}

Ref<String> Strings::Format(const String* format, Array<Ref<Object>>* args)
{
    if (!args)
        RaiseArgumentNullException("args");
    // The cast below reads the array of references as plain object pointers, which works as long
    // as a reference is exactly one pointer in size. This stops the build if that changes.
    static_assert(sizeof(Ref<Object>) == sizeof(Object*), "a reference element is one object pointer");
    return FormatObjects(format, reinterpret_cast<Object* const*>(args->Data()), args->GetLength());
}

Ref<String> Strings::FormatObjects(const String* format, Object* const* args, int32_t count)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    AppendFormat(text, format, args, count);
    return FromUnits(std::u16string_view(text.data(), text.size()));
}

void Strings::AppendFormat(dynamic_array<char16_t>& out, const String* format, Object* const* args, int32_t count)
{
    // Lives on this stack frame while AppendComposite runs, which is as long as the callback needs
    // it.
    FormatArguments arguments{args};
    switch (AppendComposite(ArgumentView(format, "format"), count, FormatArgument, &arguments, out))
    {
    case CompositeFormatResult::kOk:
        return;
    case CompositeFormatResult::kBadFormat:
        RaiseFormatException("Input string was not in a correct format.");
    case CompositeFormatResult::kIndexOutOfRange:
        RaiseFormatException("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    }
}

// Appends the text of value to out and returns false when a number formatter refuses the format.
// Booleans and characters ignore the format, and a null value appends nothing and succeeds.
bool Strings::AppendObject(dynamic_array<char16_t>& out, Object* value, std::u16string_view format)
{
    if (!value)
        return true;
    const Class* klass = value->GetClass();
    if (klass->IsValueType())
    {
        // An enum is handled as its underlying integer type, so a value of 2 is written as "2" and
        // not by name. The kind found here also decides the pointer type used to read the boxed
        // data below.
        const Class* valueClass = klass->IsEnum() ? klass->GetEnumBaseClass() : klass;
        const void* data = UnboxAddress(value);
        switch (valueClass->GetKind())
        {
        case kElementBoolean:
            AppendAscii(out, *static_cast<const bool*>(data) ? "True" : "False");
            return true;
        case kElementChar:
            out.push_back(*static_cast<const char16_t*>(data));
            return true;
        case kElementI1:
            // The size argument follows the type being read: 1, 2, 4 or 8 bytes. The value is
            // widened on the call, so its original size has to be passed along.
            return FormatSignedInteger(*static_cast<const int8_t*>(data), 1, format, out);
        case kElementU1:
            return FormatUnsignedInteger(*static_cast<const uint8_t*>(data), format, out);
        case kElementI2:
            return FormatSignedInteger(*static_cast<const int16_t*>(data), 2, format, out);
        case kElementU2:
            return FormatUnsignedInteger(*static_cast<const uint16_t*>(data), format, out);
        case kElementI4:
            return FormatSignedInteger(*static_cast<const int32_t*>(data), 4, format, out);
        case kElementU4:
            return FormatUnsignedInteger(*static_cast<const uint32_t*>(data), format, out);
        case kElementI8:
            return FormatSignedInteger(*static_cast<const int64_t*>(data), 8, format, out);
        case kElementU8:
            return FormatUnsignedInteger(*static_cast<const uint64_t*>(data), format, out);
        case kElementR4:
            return FormatSingle(*static_cast<const float*>(data), format, out);
        case kElementR8:
            return FormatDouble(*static_cast<const double*>(data), format, out);
        // Other structs have no formatter here and go on to the path for objects below.
        default:
            break;
        }
    }
    Ref<String> text;
    // The temporary string made from the format lives until the end of this full statement, so the
    // raw pointer stays good during the call. An empty format is passed as null, and so is the
    // second argument.
    if (IsInstanceOf<IFormattable>(value))
        text = InterfaceOf<IFormattable>(value)->ToString(format.empty() ? nullptr : FromUnits(format).Get(), nullptr);
    else
        text = value->ToString();
    // The view points into the string held by text, which is declared outside the branches so that
    // it lasts until the units are copied.
    const std::u16string_view units = View(text.Get());
    out.insert(out.end(), units.data(), units.data() + units.size());
    return true;
}

// Gives the text of a boxed value. The kinds listed here are the ones AppendObject formats
// directly, without calling the value's own ToString, so passing them on cannot lead back here. A
// kind added to this list needs a case in AppendObject too. The box must not be null.
Ref<String> BoxedValueToString(Object* box)
{
    const Class* klass = box->GetClass();
    const Class* valueClass = klass->IsEnum() ? klass->GetEnumBaseClass() : klass;
    switch (valueClass->GetKind())
    {
    case kElementBoolean:
    case kElementChar:
    case kElementI1:
    case kElementU1:
    case kElementI2:
    case kElementU2:
    case kElementI4:
    case kElementU4:
    case kElementI8:
    case kElementU8:
    case kElementR4:
    case kElementR8:
        return Strings::ToString(box);
    default:
        // Other structs would come back here through Strings::ToString.
        return String::Create(klass->GetFullName().c_str());
    }
}

Ref<String> Strings::ToString(Object* value)
{
    // A string is its own text, so the same object is returned without a copy.
    if (IsInstanceOf<String>(value))
        return Ref<String>(static_cast<String*>(value));
    dynamic_array<char16_t> text(kMemTempAlloc);
    AppendObject(text, value, std::u16string_view());
    return FromUnits(std::u16string_view(text.data(), text.size()));
}

// The numeric overloads differ in the formatter they call. Signed ones also pass their size in
// bytes, 4 here and 8 for int64_t; each lambda captures the number by value.
Ref<String> Strings::ToString(int32_t value, const String* format)
{
    return NumberText(format,
                      [value](std::u16string_view f, dynamic_array<char16_t>& out) { return FormatSignedInteger(value, 4, f, out); });
}

Ref<String> Strings::ToString(uint32_t value, const String* format)
{
    return NumberText(format,
                      [value](std::u16string_view f, dynamic_array<char16_t>& out) { return FormatUnsignedInteger(value, f, out); });
}

Ref<String> Strings::ToString(int64_t value, const String* format)
{
    return NumberText(format,
                      [value](std::u16string_view f, dynamic_array<char16_t>& out) { return FormatSignedInteger(value, 8, f, out); });
}

Ref<String> Strings::ToString(uint64_t value, const String* format)
{
    return NumberText(format,
                      [value](std::u16string_view f, dynamic_array<char16_t>& out) { return FormatUnsignedInteger(value, f, out); });
}

Ref<String> Strings::ToString(float value, const String* format)
{
    return NumberText(format, [value](std::u16string_view f, dynamic_array<char16_t>& out) { return FormatSingle(value, f, out); });
}

Ref<String> Strings::ToString(double value, const String* format)
{
    return NumberText(format, [value](std::u16string_view f, dynamic_array<char16_t>& out) { return FormatDouble(value, f, out); });
}

Ref<String> Strings::ToString(bool value)
{
    // The same two words that AppendObject writes for a boxed boolean, so both routes give equal
    // text.
    return String::Create(value ? "True" : "False");
}
} // namespace managed
