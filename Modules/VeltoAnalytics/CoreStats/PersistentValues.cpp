/*
 * Carries the persisted values between their fields and one JSON object: the two free functions at
 * the end handle the text and delegate the fields to the Transfer methods. Reading and writing
 * must use the same keys, since what one launch saves a later one loads. The map of registered
 * events travels as an array of pairs, so {"a": 3} becomes [{"first":"a","second":3}].
 */
#include "Modules/VeltoAnalytics/CoreStats/PersistentValues.h"

#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

namespace VeltoEngine
{
namespace Analytics
{
void BasePersistentValues::Reset()
{
    configETag.clear();
    appInfoHash = 0;
    appInstalled = false;
}

void BasePersistentValues::TransferFromJson(JsonTransferReader& reader)
{
    reader.Transfer(configETag, "config_etag");
    reader.Transfer(appInfoHash, "app_info_hash");
    reader.Transfer(appInstalled, "app_installed");
    reader.Transfer(engineVersion, "engine_ver");
    reader.Transfer(appVersion, "app_ver");
    reader.TransferWith("registered_events", kNoFieldMetaFlags, "map", [&] {
        const JsonValue* array = reader.GetCurrentNode();
        if (array->IsNull())
        {
            registeredEvents.clear();
            return;
        }
        if (!array->IsArray())
        {
            reader.LogUnexpectedNode();
            return;
        }
        // Emplace below never overwrites, so without this clear an entry "a" = 1 already in the
        // map would survive reading "a" = 2.
        registeredEvents.clear();
        for (rapidjson::SizeType i = 0; i < array->Size(); ++i)
        {
            const JsonValue& element = (*array)[i];
            if (!element.IsObject())
                continue;
            core::string name;
            uint32_t value = 0;
            // Field lookups are relative to the current node. The locals are fresh for each
            // element, so one lacking "second" is stored with 0.
            reader.SetCurrentNode(&element);
            reader.Transfer(name, "first");
            reader.Transfer(value, "second");
            // Of two elements with one name, the first stays.
            registeredEvents.emplace(name, value);
        }
        // The loop leaves the reader on the last object it visited; this returns it to the node
        // the callback started with.
        reader.SetCurrentNode(array);
    });
}

void BasePersistentValues::TransferToJson(JsonTransferWriter& writer) const
{
    writer.Transfer(configETag, "config_etag");
    writer.Transfer(appInfoHash, "app_info_hash");
    writer.Transfer(appInstalled, "app_installed");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(appVersion, "app_ver");
    writer.TransferArrayWith("registered_events", kNoFieldMetaFlags, [&] {
        for (const auto& entry : registeredEvents)
            writer.TransferWith("data", kNoFieldMetaFlags, [&] {
                writer.Transfer(entry.first, "first");
                writer.Transfer(entry.second, "second");
            });
    });
}
} // namespace Analytics
} // namespace VeltoEngine

void PersistentValuesToJsonString(const VeltoEngine::Analytics::BasePersistentValues& values, core::string& text)
{
    JsonTransferWriter writer;
    values.TransferToJson(writer);
    writer.OutputToString(text);
}

bool PersistentValuesFromJsonString(VeltoEngine::Analytics::BasePersistentValues& values, const char* text)
{
    // The null test must precede the dereference. True means only that there was text to read, not
    // that any field changed.
    if (text == nullptr || *text == '\0')
        return false;
    JsonTransferReader reader(text);
    values.TransferFromJson(reader);
    return true;
}
