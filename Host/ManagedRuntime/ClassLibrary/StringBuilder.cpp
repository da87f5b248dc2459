/*
 * Builds up a UTF-16 text in one managed character array, whose first m_Length units are the text
 * and whose remainder is spare room. Calls that lengthen the text go through OpenGap, which makes
 * room, replaces the array when it is too small and updates m_Length; the caller then fills the
 * units it opened. Numbers, booleans and objects are first formatted into a temporary array and
 * then appended as units. Calls that shorten the text lower m_Length and keep the array. Since
 * OpenGap may replace m_Chars, a data pointer or view taken earlier must not be used after a call
 * that lengthens the text.
 */
#include "Host/ManagedRuntime/ClassLibrary/StringBuilder.h"

#include <algorithm>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/NumberFormatting.h"

namespace managed
{
// The longest text a managed string can hold.
static constexpr int32_t kMaxLength = 0x3FFFFFDF;

// Registers the class under its managed names, which differ from the C++ ones: m_Chars appears as
// m_ChunkChars and m_Length as m_ChunkLength. Where a name is overloaded, the signature in the
// template argument picks the overload, so it must match the declaration exactly.
void StringBuilder::Describe(ClassBuilder<StringBuilder>& d)
{
    d.Name("System.Text", "StringBuilder", kCorlibFileName).Flags(kTypeSealed | kTypeSerializable);
    d.Field("m_ChunkChars", &StringBuilder::m_Chars, kFieldAssembly);
    d.Field("m_ChunkLength", &StringBuilder::m_Length, kFieldAssembly);
    d.Field("m_MaxCapacity", &StringBuilder::m_MaxCapacity, kFieldAssembly);
    d.Property<&StringBuilder::GetLength, &StringBuilder::SetLength>("Length");
    d.Property<&StringBuilder::GetCapacity>("Capacity");
    d.Property<&StringBuilder::GetChar, &StringBuilder::SetChar>("Chars").Params({"index"});
    d.Method<Ref<StringBuilder>(const String*), &StringBuilder::Append>("Append").Params({"value"});
    d.Method<Ref<StringBuilder>(char16_t), &StringBuilder::Append>("Append").Params({"value"});
    d.Method<Ref<StringBuilder>(int32_t), &StringBuilder::Append>("Append").Params({"value"});
    d.Method<Ref<StringBuilder>(float), &StringBuilder::Append>("Append").Params({"value"});
    d.Method<Ref<StringBuilder>(Object*), &StringBuilder::Append>("Append").Params({"value"});
    d.Method<Ref<StringBuilder>(), &StringBuilder::AppendLine>("AppendLine");
    d.Method<Ref<StringBuilder>(const String*), &StringBuilder::AppendLine>("AppendLine").Params({"value"});
    d.Method<Ref<StringBuilder>(const String*, Array<Ref<Object>>*), &StringBuilder::AppendFormat>(
         "AppendFormat")
        .Params({"format", "args"});
    d.Method<Ref<StringBuilder>(int32_t, const String*), &StringBuilder::Insert>("Insert").Params(
        {"index", "value"});
    d.Method<&StringBuilder::Remove>("Remove").Params({"startIndex", "length"});
    d.Method<&StringBuilder::Clear>("Clear");
    d.Method<Ref<String>(), &StringBuilder::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(StringBuilder)

StringBuilder::StringBuilder(int32_t capacity)
{
    // Zero is accepted: the array is then empty, and the first append that needs room grows it to
    // at least kDefaultCapacity.
    if (capacity < 0)
        RaiseArgumentOutOfRangeException("capacity", "Capacity must be positive.");
    m_Chars = NewArray<char16_t>(capacity);
}

// Delegates first so that m_Chars exists before AppendUnits runs, as GetCapacity reads the array's
// length without a null check. A text of 40 units does not fit the initial 16, so the array is
// replaced by one of 40.
StringBuilder::StringBuilder(const String* value) : StringBuilder(kDefaultCapacity)
{
    AppendUnits(Strings::View(value));
}

void StringBuilder::SetLength(int32_t length)
{
    if (length < 0 || length > kMaxLength)
        RaiseArgumentOutOfRangeException("value", "Length cannot be less than zero.");
    if (length > m_Length)
    {
        // With the gap at the end nothing has to move. OpenGap also sets m_Length, so the new
        // length is in force before the fill.
        char16_t* gap = OpenGap(m_Length, length - m_Length);
        // The opened units may still hold characters from a text that was cut earlier, so they
        // must be overwritten. m_Chars is read again here because OpenGap may have replaced it.
        std::fill(gap, m_Chars->Data() + length, u'\0');
        return;
    }
    m_Length = length;
}

char16_t StringBuilder::GetChar(int32_t index) const
{
    // As an unsigned number a negative index becomes very large (-1 is 0xFFFFFFFF), so one
    // comparison refuses both ends. The bound is the length and not the capacity, which keeps the
    // spare room out of reach.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_Length))
        RaiseIndexOutOfRangeException();
    return m_Chars->Data()[index];
}

void StringBuilder::SetChar(int32_t index, char16_t value)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_Length))
        RaiseIndexOutOfRangeException();
    m_Chars->Data()[index] = value;
}

// Callers must pass an index in 0..m_Length and a count of 0 or more, as neither is checked here.
// The opened units hold leftover contents until the caller writes them, and the returned pointer
// holds good until the array is next replaced.
char16_t* StringBuilder::OpenGap(int32_t index, int32_t count)
{
    // Subtracting from the limit avoids the overflow that m_Length + count could cause; past this
    // line the sum fits in int32_t.
    if (count > kMaxLength - m_Length)
        RaiseArgumentOutOfRangeException("requiredLength", "Capacity exceeds maximum capacity.");
    const int32_t needed = m_Length + count;
    if (needed > GetCapacity())
    {
        // Doubling is done in 64 bits because twice a large capacity would not fit in 32. From 16
        // units, a need of 17 gives 32, while a need of 56 exceeds the doubled size and gives
        // exactly 56. The cap at kMaxLength cannot fall below the need, which was checked above.
        int64_t capacity = std::max<int64_t>(static_cast<int64_t>(GetCapacity()) * 2, kDefaultCapacity);
        capacity = std::min<int64_t>(std::max<int64_t>(capacity, needed), kMaxLength);
        Ref<Array<char16_t>> chars = NewArray<char16_t>(static_cast<int32_t>(capacity));
        std::copy(m_Chars->Data(), m_Chars->Data() + m_Length, chars->Data());
        m_Chars = chars;
    }
    char16_t* data = m_Chars->Data();
    // The ranges may overlap and move upwards, so copying starts at the last unit; a forward copy
    // could overwrite units not yet moved. For "abcd" with index 1 and count 2, "bcd" lands at
    // 3..5 and slots 1 and 2 are open.
    std::move_backward(data + index, data + m_Length, data + m_Length + count);
    m_Length = needed;
    return data + index;
}

Ref<StringBuilder> StringBuilder::AppendUnits(std::u16string_view units)
{
    // Checked before the cast below, which could otherwise turn a huge size into a small or
    // negative count.
    if (units.size() > static_cast<size_t>(kMaxLength))
        RaiseArgumentOutOfRangeException("requiredLength", "Capacity exceeds maximum capacity.");
    char16_t* gap = OpenGap(m_Length, static_cast<int32_t>(units.size()));
    std::copy(units.begin(), units.end(), gap);
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Append(const String* value)
{
    return AppendUnits(Strings::View(value));
}

// Appends count units of value from startIndex. A null value is accepted for the empty range 0, 0,
// which leaves the text as it is.
Ref<StringBuilder> StringBuilder::Append(const String* value, int32_t startIndex, int32_t count)
{
    if (!value)
    {
        if (startIndex == 0 && count == 0)
            return Ref<StringBuilder>(this);
        RaiseArgumentNullException("value");
    }
    // The order matters: once count is known not to be negative, length - count cannot overflow,
    // as startIndex + count could. With 5 units and a count of 3, the last valid start is 2.
    if (startIndex < 0 || count < 0 || startIndex > value->GetLength() - count)
        RaiseArgumentOutOfRangeException("startIndex", "Index was out of range.");
    return AppendUnits(Strings::View(value).substr(static_cast<size_t>(startIndex), static_cast<size_t>(count)));
}

Ref<StringBuilder> StringBuilder::Append(char16_t value)
{
    // The view points at the parameter itself, which is enough because AppendUnits copies the unit
    // before returning.
    return AppendUnits(std::u16string_view(&value, 1));
}

Ref<StringBuilder> StringBuilder::Append(char16_t value, int32_t repeatCount)
{
    if (repeatCount < 0)
        RaiseArgumentOutOfRangeException("repeatCount", "Count cannot be less than zero.");
    // A repeat count of 0 opens an empty gap, and the fill then writes nothing.
    char16_t* gap = OpenGap(m_Length, repeatCount);
    std::fill(gap, gap + repeatCount, value);
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Append(bool value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    AppendAscii(text, value ? "True" : "False");
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(int32_t value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    // The 4 is the value's size in bytes; the int64_t overload passes 8.
    FormatSignedInteger(value, 4, std::u16string_view(), text);
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(int64_t value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    FormatSignedInteger(value, 8, std::u16string_view(), text);
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(uint32_t value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    FormatUnsignedInteger(value, std::u16string_view(), text);
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(uint64_t value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    FormatUnsignedInteger(value, std::u16string_view(), text);
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(float value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    FormatSingle(value, std::u16string_view(), text);
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(double value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    FormatDouble(value, std::u16string_view(), text);
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::Append(Object* value)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    // A null object adds nothing, and a boxed enum adds its underlying number.
    Strings::AppendObject(text, value, std::u16string_view());
    return AppendText(text);
}

Ref<StringBuilder> StringBuilder::AppendLine()
{
    // The line end is a single U+000A on every platform, with no carriage return.
    return Append(u'\n');
}

Ref<StringBuilder> StringBuilder::AppendLine(const String* value)
{
    Append(value);
    return AppendLine();
}

Ref<StringBuilder> StringBuilder::AppendFormat(const String* format, Array<Ref<Object>>* args)
{
    // The whole text is formatted before the builder is touched, so a bad format string or a null
    // args raises with the builder unchanged.
    return Append(Strings::Format(format, args).Get());
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, const String* value)
{
    // Unlike in GetChar, an index equal to the length is valid here and makes the insert an
    // append.
    if (static_cast<uint32_t>(index) > static_cast<uint32_t>(m_Length))
        RaiseArgumentOutOfRangeException("index", "Index was out of range. Must be non-negative and less than or equal to the length.");
    const std::u16string_view units = Strings::View(value);
    char16_t* gap = OpenGap(index, static_cast<int32_t>(units.size()));
    std::copy(units.begin(), units.end(), gap);
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, char16_t value)
{
    if (static_cast<uint32_t>(index) > static_cast<uint32_t>(m_Length))
        RaiseArgumentOutOfRangeException("index", "Index was out of range. Must be non-negative and less than or equal to the length.");
    *OpenGap(index, 1) = value;
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Remove(int32_t startIndex, int32_t length)
{
    if (length < 0)
        RaiseArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    if (startIndex < 0)
        RaiseArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
    // Both values are known to be non-negative here, so the subtraction cannot overflow. A start
    // past the end makes the right side negative and is refused here too.
    if (length > m_Length - startIndex)
        RaiseArgumentOutOfRangeException("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    char16_t* data = m_Chars->Data();
    // Moves the tail down over the removed range, front to back, as the destination lies below the
    // source. Removing 2 units at 1 from "abcdef" moves "def" to index 1 and leaves "adef".
    std::move(data + startIndex + length, data + m_Length, data + startIndex);
    m_Length -= length;
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Clear()
{
    // The array stays, so a cleared builder can be refilled up to its old capacity without a new
    // allocation.
    m_Length = 0;
    return Ref<StringBuilder>(this);
}

Ref<String> StringBuilder::ToString()
{
    return Strings::FromUnits(View());
}

Ref<String> StringBuilder::ToString(int32_t startIndex, int32_t length) const
{
    // A start equal to the length is valid together with a length of 0 and gives an empty text.
    if (startIndex < 0 || length < 0 || startIndex > m_Length - length)
        RaiseArgumentOutOfRangeException("startIndex", "Index and length must refer to a location within the string.");
    return Strings::FromUnits(View().substr(static_cast<size_t>(startIndex), static_cast<size_t>(length)));
}
} // namespace managed
