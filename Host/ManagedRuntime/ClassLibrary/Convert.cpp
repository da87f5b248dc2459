/*
 * Checks the arguments of the Base64 conversions and moves the results into managed strings and
 * arrays. Encoding works out the text length first and writes straight into the new string.
 * Decoding goes through a temporary buffer, because the result array is created from the number of
 * bytes actually decoded.
 */
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"

#include <cstring>

#include "Host/ManagedRuntime/ClassLibrary/Base64.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"

namespace managed
{
void Convert::Describe(ClassBuilder<Convert>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("System", "Convert", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    d.Method<Ref<String>(Array<uint8_t>*), &Convert::ToBase64String>("ToBase64String", kStatic).Params({"inArray"});
    d.Method<Ref<String>(Array<uint8_t>*, int32_t, int32_t), &Convert::ToBase64String>("ToBase64String", kStatic)
        .Params({"inArray", "offset", "length"});
    d.Method<&Convert::FromBase64String>("FromBase64String", kStatic).Params({"s"});
}
MANAGED_CLASS_DEFINE(Convert)

Ref<String> Convert::ToBase64String(Array<uint8_t>* inArray)
{
    if (!inArray)
        RaiseArgumentNullException("inArray");
    // The null test has to come first, since the array's length is read here.
    return ToBase64String(inArray, 0, inArray->GetLength());
}

Ref<String> Convert::ToBase64String(Array<uint8_t>* inArray, int32_t offset, int32_t length)
{
    if (!inArray)
        RaiseArgumentNullException("inArray");
    if (length < 0)
        RaiseArgumentOutOfRangeException("length",
                                         "Index was out of range. Must be non-negative and less than the size of the collection.");
    if (offset < 0)
        RaiseArgumentOutOfRangeException("offset", "Value must be positive.");
    // Subtracting avoids the overflow that `offset + length` could hit. It also refuses a length
    // greater than the array: with 4 bytes and a length of 6 the bound is -2, so even offset 0
    // fails. An offset equal to the array length passes when `length` is 0.
    if (offset > inArray->GetLength() - length)
        RaiseArgumentOutOfRangeException("offset", "Offset and length must refer to a position in the string.");
    // Base64 writes four characters for every three bytes, so a very large array needs more
    // characters than an int32_t can count. The length stays in 64 bits until the limit check has
    // made the cast below lossless.
    const int64_t textLength = Base64EncodedLength(static_cast<size_t>(length));
    if (textLength < 0 || textLength > 0x3FFFFFDF)
        RaiseOutOfMemoryException();
    Ref<String> text = String::Allocate(static_cast<int32_t>(textLength));
    EncodeBase64(inArray->Data() + offset, static_cast<size_t>(length), text->GetMutableChars());
    return text;
}

Ref<Array<uint8_t>> Convert::FromBase64String(String* s)
{
    if (!s)
        RaiseArgumentNullException("s");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!DecodeBase64(Strings::View(s), bytes))
        RaiseFormatException("The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
                             "characters, or an illegal character among the padding characters.");
    Ref<Array<uint8_t>> result = NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    // An input that decodes to no bytes gives an array of length 0, not null, and the copy is
    // skipped.
    if (!bytes.empty())
        std::memcpy(result->Data(), bytes.data(), bytes.size());
    return result;
}
} // namespace managed
