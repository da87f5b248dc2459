#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Utilities/CoreString.h"

class JsonTransferReader;
class JsonTransferWriter;

namespace VeltoEngine
{
namespace Analytics
{
// The facts the analytics object keeps between launches, as JSON: the last
// configuration's ETag, the engine and app versions, the app info hash, the
// installed flag and the registered events (read and written back as read).
class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    // Clears the ETag, the hash and the installed flag; the versions and
    // the registered events stay.
    virtual void Reset();
    // Absent keys leave their field; mistyped values convert by the reader's
    // rules; "registered_events" not an array (nor null) is logged and kept.
    virtual void TransferFromJson(JsonTransferReader& reader);
    virtual void TransferToJson(JsonTransferWriter& writer) const;

    core::string configETag;
    core::string engineVersion;
    core::string appVersion;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    std::map<core::string, uint32_t> registeredEvents;
};

class PersistentValues : public BasePersistentValues
{
public:
    ~PersistentValues() override = default;
};
} // namespace Analytics
} // namespace VeltoEngine

// The compact JSON text of the values.
void PersistentValuesToJsonString(const VeltoEngine::Analytics::BasePersistentValues& values, core::string& text);
// False for empty text (nothing changes); otherwise reads the text over the
// values and answers true.
bool PersistentValuesFromJsonString(VeltoEngine::Analytics::BasePersistentValues& values, const char* text);
