/*
 * Parses version texts and orders the results. The constructor moves one pointer through the text,
 * with ReadNumber consuming digits and ReleaseTypeFromLetter mapping the letter, and it returns
 * early at the end of the text or at a character it cannot use. Fields not reached keep the
 * defaults from the struct.
 */
#include "Runtime/Utilities/VersionNumber.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Leaves p on the first byte that is not a digit, for the caller to judge. Without any digit it
// gives 0 and p does not move.
static uint32_t ReadNumber(const char*& p)
{
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    return value;
}

static void LogUnexpected(const char* expected, char got)
{
    core::string message = Format("Invalid version provided - %s or end of string expected, got %c", expected, got);
    ErrorString(message.c_str());
}

static bool ReleaseTypeFromLetter(char c, uint32_t& type)
{
    // A letter's position is its ReleaseType value, so 'p' at index 3 is kPatch; both orders must
    // change together.
    static const char kLetters[] = "abfpx";
    for (uint32_t i = 0; i < 5; ++i)
    {
        if (c == kLetters[i])
        {
            type = i;
            return true;
        }
    }
    return false;
}

VersionNumber::VersionNumber(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    uint32_t* numbers[] = {&major, &minor, &revision};
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
        {
            if (*p == '\0')
                return;
            if (*p != '.')
            {
                LogUnexpected("'.'", *p);
                return;
            }
            ++p;
        }
        *numbers[i] = ReadNumber(p);
    }
    if (*p == '\0')
        return;
    if (!ReleaseTypeFromLetter(*p, type))
    {
        LogUnexpected("release type (a, b, f, p, x)", *p);
        return;
    }
    ++p;
    // The number may be missing: "5.6.3f" gives 0.
    incremental = ReadNumber(p);
    if (*p != '\0')
        LogUnexpected("digit", *p);
}

bool operator==(const VersionNumber& a, const VersionNumber& b)
{
    return a.major == b.major && a.minor == b.minor && a.revision == b.revision && a.type == b.type && a.incremental == b.incremental;
}

bool operator<(const VersionNumber& a, const VersionNumber& b)
{
    // Most significant field first. 5.6.3p1 sorts after 5.6.3f9 because type 3 against 2 decides
    // before the incremental numbers are looked at.
    const uint32_t left[] = {a.major, a.minor, a.revision, a.type, a.incremental};
    const uint32_t right[] = {b.major, b.minor, b.revision, b.type, b.incremental};
    for (int i = 0; i < 5; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}
