#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// An ordered list of headers (request or response). Names compare ASCII
// case-insensitively and each name appears once: setting a name that is
// already there changes that entry.
class HeaderHelper
{
public:
    struct Entry
    {
        core::string name;
        core::string value;
    };

    HeaderHelper() : m_Entries(kMemWebRequest) {}

    // The value of a header, or null when the list holds no such name.
    const core::string* GetHeader(std::string_view name) const;

    // Adds the header; when present, replace sets the new value and otherwise
    // appends "," and the new value to the old one.
    void SetHeader(std::string_view name, std::string_view value, bool replace);

    size_t GetCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    void Clear() { m_Entries.clear_dealloc(); }

private:
    const Entry* Find(std::string_view name) const;
    Entry* Find(std::string_view name);

    dynamic_array<Entry> m_Entries;
};

// Checks a header set by a caller and stores it: 32 for an empty or invalid
// name, 33 for an invalid value, 34 for a name the engine keeps for itself,
// otherwise 0.
int64_t SetRequestHeader(HeaderHelper& headers, std::string_view name, std::string_view value, bool replace);

bool IsValidHeaderName(std::string_view name);
bool IsValidHeaderValue(std::string_view value, bool allowComments);
bool IsReservedHeaderName(std::string_view name);

// The headers the engine adds before sending: "Content-Type" when there is an
// upload and the caller set none (the upload's content type, else
// "application/octet-stream"), and always "X-Velto-Version" with the engine
// version. uploadContentType is null when the request has no upload handler.
void ApplyDefaultHeaders(HeaderHelper& headers, const char* uploadContentType);

inline constexpr const char* kDefaultUploadContentType = "application/octet-stream";
inline constexpr const char* kEngineVersionHeader = "X-Velto-Version";
