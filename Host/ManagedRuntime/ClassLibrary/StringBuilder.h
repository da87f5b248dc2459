#pragma once

#include <cstdint>
#include <string_view>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"

namespace managed
{
// System.Text.StringBuilder: a growable UTF-16 text in one character array
// that doubles when full. Appends, inserts and removals answer the builder
// itself, so calls chain. Numbers, booleans and objects append their
// invariant texts (Strings::AppendObject); note that a C++ char literal is an
// integer here: append characters as char16_t (u'a').
class StringBuilder final : public Object
{
    MANAGED_CLASS(StringBuilder, Object)

public:
    StringBuilder() : StringBuilder(kDefaultCapacity) {}
    // A negative capacity raises System.ArgumentOutOfRangeException.
    explicit StringBuilder(int32_t capacity);
    explicit StringBuilder(const String* value);

    int32_t GetLength() const { return m_Length; }
    // Cuts the text, or pads it with U+0000; a negative length raises
    // System.ArgumentOutOfRangeException.
    void SetLength(int32_t length);
    int32_t GetCapacity() const { return m_Chars->GetLength(); }
    int32_t GetMaxCapacity() const { return m_MaxCapacity; }
    // get_Chars and set_Chars: an index outside 0..Length-1 raises
    // System.IndexOutOfRangeException.
    char16_t GetChar(int32_t index) const;
    void SetChar(int32_t index, char16_t value);

    Ref<StringBuilder> Append(const String* value);
    Ref<StringBuilder> Append(const String* value, int32_t startIndex, int32_t count);
    Ref<StringBuilder> Append(char16_t value);
    Ref<StringBuilder> Append(char16_t value, int32_t repeatCount);
    Ref<StringBuilder> Append(bool value);
    Ref<StringBuilder> Append(int32_t value);
    Ref<StringBuilder> Append(int64_t value);
    Ref<StringBuilder> Append(uint32_t value);
    Ref<StringBuilder> Append(uint64_t value);
    Ref<StringBuilder> Append(float value);
    Ref<StringBuilder> Append(double value);
    Ref<StringBuilder> Append(Object* value);
    template <class U> Ref<StringBuilder> Append(const Ref<U>& value) { return Append(value.Get()); }
    Ref<StringBuilder> AppendLine();
    Ref<StringBuilder> AppendLine(const String* value);
    // Composite formatting as Strings::Format.
    Ref<StringBuilder> AppendFormat(const String* format, Array<Ref<Object>>* args);
    template <class... A> Ref<StringBuilder> AppendFormat(const String* format, const A&... args)
    {
        return Append(Strings::Format(format, args...).Get());
    }

    // 0 <= index <= Length, else System.ArgumentOutOfRangeException.
    Ref<StringBuilder> Insert(int32_t index, const String* value);
    Ref<StringBuilder> Insert(int32_t index, char16_t value);
    // The range must lie within the text, else System.ArgumentOutOfRangeException.
    Ref<StringBuilder> Remove(int32_t startIndex, int32_t length);
    Ref<StringBuilder> Clear();

    Ref<String> ToString() override;
    Ref<String> ToString(int32_t startIndex, int32_t length) const;
    std::u16string_view View() const { return std::u16string_view(m_Chars->Data(), static_cast<size_t>(m_Length)); }

    static constexpr int32_t kDefaultCapacity = 16;

private:
    // Opens `count` characters at `index` (moving the rest up) and answers
    // where they start.
    char16_t* OpenGap(int32_t index, int32_t count);
    Ref<StringBuilder> AppendUnits(std::u16string_view units);
    Ref<StringBuilder> AppendText(const dynamic_array<char16_t>& text)
    {
        return AppendUnits(std::u16string_view(text.data(), text.size()));
    }

    Ref<Array<char16_t>> m_Chars;
    int32_t m_Length = 0;
    int32_t m_MaxCapacity = 0x7FFFFFFF;
};
} // namespace managed
