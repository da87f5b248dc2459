/*
 * Turns configuration text into a typed tree of sections and reports it to the registered lists.
 * An apply hashes the text and rebuilds the table only when the hash is new, then reports
 * completion in either case. Table replacement and section callbacks share one hold of the mutex,
 * so subscribers can renew their pointers into the table before another thread takes it. Callbacks
 * may lock the handler again, as a subscription's Deliver does, so the mutex has to be recursive.
 */
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteConfigHandler.h"

#include <cstring>

#include "Runtime/Utilities/SpookyHash.h"

namespace VeltoEngine::Analytics
{
double ConfigTreeValue::GetDouble() const
{
    // Copies the bits back unchanged; a numeric cast of scalar would turn the stored pattern of
    // 1.5 into a huge number.
    double value;
    std::memcpy(&value, &scalar, sizeof(value));
    return value;
}

void ConfigTreeValue::ConvertFrom(const JsonValue& value)
{
    // The tests go from narrow to wide because a small number passes several of them: 5 stops
    // here, 3000000000 becomes kInt64 and 18446744073709551615 becomes kUInt64.
    if (value.IsInt())
    {
        kind = kInt32;
        scalar = static_cast<uint64_t>(static_cast<int64_t>(value.GetInt()));
    }
    else if (value.IsUint() || value.IsInt64())
    {
        kind = kInt64;
        scalar = static_cast<uint64_t>(value.GetInt64());
    }
    else if (value.IsUint64())
    {
        kind = kUInt64;
        scalar = value.GetUint64();
    }
    else if (value.IsDouble())
    {
        kind = kDouble;
        const double number = value.GetDouble();
        std::memcpy(&scalar, &number, sizeof(scalar));
    }
    else if (value.IsBool())
    {
        kind = kBool;
        scalar = value.IsTrue() ? 1 : 0;
    }
    else if (value.IsString())
    {
        kind = kString;
        string.assign(value.GetString(), value.GetStringLength());
    }
    else if (value.IsObject())
    {
        kind = kObject;
        // A repeated name converts into the same entry, so without this {"a":1} followed by
        // {"b":2} would keep both members.
        object.clear();
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
            object[core::string(it->name.GetString(), it->name.GetStringLength())].ConvertFrom(it->value);
    }
    else if (value.IsArray())
    {
        kind = kArray;
        array.resize(value.Size());
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            array[i].ConvertFrom(value[i]);
    }
    else
    {
        kind = kNull;
    }
}

void RemoteConfigHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

RemoteConfigHandler::SectionCallbacks& RemoteConfigHandler::GetSectionList(const char* sectionName)
{
    // Takes no lock itself. The map keeps its entries in place, so the returned reference survives
    // later additions.
    return m_SectionLists[core::string(sectionName)];
}

void RemoteConfigHandler::ApplyConfigText(const char* text, bool responseOk, bool readSucceeded, int32_t httpStatus)
{
    bool changedNow = false;
    if (readSucceeded && text != nullptr)
    {
        Hash128 hash;
        SpookyHash::Hash128(text, std::strlen(text), &hash.u64[0], &hash.u64[1]);
        bool changed = false;
        {
            // The main thread forgets the hash under the mutex too.
            Mutex::AutoUnlock lock(m_Mutex);
            changed = hash != m_LastAppliedHash;
            if (changed)
                m_LastAppliedHash = hash;
        }
        if (changed)
        {
            // A failed response whose text was still read is applied too, only marked as not from
            // the server.
            RebuildSections(text, responseOk);
            changedNow = true;
        }
    }
    // Under the mutex, as subscriptions register on the list under it.
    Mutex::AutoUnlock lock(m_Mutex);
    m_FetchCompleted.Invoke(responseOk ? 1 : 0, changedNow, httpStatus);
}

void RemoteConfigHandler::ForgetLastAppliedHash()
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_LastAppliedHash = Hash128();
}

void RemoteConfigHandler::NotifyFetchStarted()
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_FetchStarted.Invoke();
}

void RemoteConfigHandler::RebuildSections(const char* text, bool fromServer)
{
    m_FromServer = fromServer;
    JsonTransferReader reader(text);
    Mutex::AutoUnlock lock(m_Mutex);
    // Frees the values that subscriptions point to; the callbacks below must run before the mutex
    // is released.
    m_Sections.clear();
    const JsonValue& root = reader.GetRoot();
    if (root.IsObject())
        for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
            m_Sections[core::string(it->name.GetString(), it->name.GetStringLength())].ConvertFrom(it->value);
    for (auto& [name, list] : m_SectionLists)
    {
        // An earlier callback may have moved the reader, so each list starts at the root.
        reader.SetCurrentNode(&reader.GetRoot());
        list.Invoke(name, reader, fromServer, m_Sections.count(name) != 0);
    }
}

const ConfigTreeValue* FindObjectSection(const ConfigSectionTable& sections, const char* name)
{
    const auto it = sections.find(core::string(name));
    return it != sections.end() && it->second.kind == ConfigTreeValue::kObject ? &it->second : nullptr;
}
} // namespace VeltoEngine::Analytics
