#pragma once

#include <cstdint>

// An engine version such as "5.6.3p1": major.minor.revision, a release letter
// (a alpha, b beta, f final, p patch, x experimental) and an incremental
// number. Versions order field by field.
struct VersionNumber
{
    enum ReleaseType : uint32_t
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t revision = 0;
    uint32_t type = kFinal;
    uint32_t incremental = 0;

    VersionNumber() = default;
    // Parses the text. The end of the text may come after any number and
    // stands for what is missing (0, release f). Any other unexpected
    // character is logged; what was read before it is kept.
    explicit VersionNumber(const char* text);
};

bool operator==(const VersionNumber& a, const VersionNumber& b);
bool operator<(const VersionNumber& a, const VersionNumber& b);
inline bool operator!=(const VersionNumber& a, const VersionNumber& b)
{
    return !(a == b);
}
inline bool operator>(const VersionNumber& a, const VersionNumber& b)
{
    return b < a;
}
inline bool operator<=(const VersionNumber& a, const VersionNumber& b)
{
    return !(b < a);
}
inline bool operator>=(const VersionNumber& a, const VersionNumber& b)
{
    return !(a < b);
}
