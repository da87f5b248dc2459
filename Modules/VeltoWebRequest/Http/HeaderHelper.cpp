/*
 * Stores headers in order and decides which ones a caller may set. SetRequestHeader is the checked
 * way in: it runs the name, value and reserved-name checks and only then hands the header to
 * SetHeader, which itself checks nothing. ApplyDefaultHeaders uses SetHeader directly, because the
 * version header it writes is one that the reserved list refuses.
 */
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"

#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Misc/EngineVersion.h"

// Folds A to Z only and leaves other bytes alone, so comparisons do not depend on the locale.
static char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

static bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

static bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The answer points into the list's own storage; do not keep it across a SetHeader that adds an
// entry, or across Clear.
const HeaderHelper::Entry* HeaderHelper::Find(std::string_view name) const
{
    for (const Entry& entry : m_Entries)
        if (EqualsIgnoringCase(entry.name, name))
            return &entry;
    return nullptr;
}

HeaderHelper::Entry* HeaderHelper::Find(std::string_view name)
{
    return const_cast<Entry*>(static_cast<const HeaderHelper*>(this)->Find(name));
}

const core::string* HeaderHelper::GetHeader(std::string_view name) const
{
    const Entry* entry = Find(name);
    return entry ? &entry->value : nullptr;
}

void HeaderHelper::SetHeader(std::string_view name, std::string_view value, bool replace)
{
    Entry* entry = Find(name);
    if (!entry)
    {
        m_Entries.push_back(Entry{core::string(name, kMemWebRequest), core::string(value, kMemWebRequest)});
        return;
    }
    // Either way the entry keeps its place and the spelling of the name it was first added with.
    if (replace)
    {
        entry->value = value;
        return;
    }
    // No space follows the comma: "a" and then "b" gives "a,b".
    entry->value.append(",", 1);
    entry->value.append(value.data(), value.size());
}

// An empty name passes, since the loop has nothing to refuse; SetRequestHeader tests for that case
// itself.
bool IsValidHeaderName(std::string_view name)
{
    static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={}";
    for (char c : name)
    {
        // Bytes from 0x80 up fail whether char is signed or not: they are either negative, so
        // below '!', or above '~'.
        if (c < '!' || c > '~')
            return false;
        if (kSeparators.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// A quoted pair may escape HTAB, SP or visible ASCII only: escaping a CR, LF
// or NUL would carry a raw line break past the check, and a backslash at the
// very end has nothing to escape.
static bool IsQuotablePairByte(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c < 0x7F);
}

// Walks the value once with two pieces of state, being inside quotes and the depth of nested
// comments. Parentheses count only outside quotes, so "(" between quotes is plain text even where
// comments are not allowed.
bool IsValidHeaderValue(std::string_view value, bool allowComments)
{
    bool inQuotes = false;
    int commentDepth = 0;
    const size_t size = value.size();
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            if (!inQuotes || i + 1 >= size || !IsQuotablePairByte(static_cast<unsigned char>(value[i + 1])))
                return false;
            // Steps over the escaped byte, so an escaped quote does not end the quoted text.
            ++i;
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line: CR LF and then a space or a tab.
            if (i + 2 >= size || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            // With the loop's own step this passes all three bytes: a CR at index 1 continues at
            // index 4.
            i += 2;
            continue;
        }
        if (!inQuotes && c == '(')
        {
            if (!allowComments)
                return false;
            ++commentDepth;
            continue;
        }
        if (!inQuotes && c == ')')
        {
            // A closing parenthesis needs an open one; the depth never goes below zero.
            if (commentDepth == 0)
                return false;
            --commentDepth;
            continue;
        }
        // Catches a line feed without its CR, and also a tab that is neither escaped nor part of a
        // folded line.
        if (c < 0x20 || c >= 0x7F)
            return false;
    }
    return !inQuotes && commentDepth == 0;
}

static bool AllowsComments(std::string_view name)
{
    return !EqualsIgnoringCase(name, "Accept-Encoding") && !EqualsIgnoringCase(name, "Accept-Language") &&
           !EqualsIgnoringCase(name, "From");
}

bool IsReservedHeaderName(std::string_view name)
{
    if (StartsWithIgnoringCase(name, "sec-") || StartsWithIgnoringCase(name, "proxy-"))
        return true;
    // Compared byte for byte: these are the spellings the transports use.
    static constexpr std::string_view kReserved[] = {
        "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method",
        "Connection", "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin",
        "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via", kEngineVersionHeader,
    };
    for (std::string_view reserved : kReserved)
        if (name == reserved)
            return true;
    return false;
}

// The first failed check decides the answer and nothing is stored: "Host" with an invalid value
// gives 33, not 34.
int64_t SetRequestHeader(HeaderHelper& headers, std::string_view name, std::string_view value, bool replace)
{
    if (name.empty() || !IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsValidHeaderValue(value, AllowsComments(name)))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (IsReservedHeaderName(name))
        return kWebErrorCannotOverrideSystemHeaders;
    headers.SetHeader(name, value, replace);
    return kWebErrorNone;
}

void ApplyDefaultHeaders(HeaderHelper& headers, const char* uploadContentType)
{
    // A caller's "Content-Type", even an empty one, is sent as it stands.
    if (uploadContentType && !headers.GetHeader("Content-Type"))
        headers.SetHeader("Content-Type", *uploadContentType ? uploadContentType : kDefaultUploadContentType, true);
    // Replacing keeps a single version in the header when the defaults are applied again to the
    // same list; appending would join the two with a comma.
    headers.SetHeader(kEngineVersionHeader, GetEngineVersionString(), true);
}
