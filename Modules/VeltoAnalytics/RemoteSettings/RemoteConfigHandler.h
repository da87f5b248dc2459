#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

namespace VeltoEngine::Analytics
{
// One JSON value of the remote configuration, typed.
struct ConfigTreeValue
{
    enum Kind : uint8_t
    {
        kNull = 0,
        kInt32 = 1,
        kInt64 = 2,
        kUInt64 = 3,
        kDouble = 4,
        kBool = 5,
        kString = 6,
        kArray = 7,
        kObject = 8,
    };

    Kind kind = kNull;
    // The integer (kInt32 and kInt64 sign-extended), the double's bits or
    // the boolean.
    uint64_t scalar = 0;
    core::string string;
    std::vector<ConfigTreeValue> array;
    std::map<core::string, ConfigTreeValue> object;

    int64_t GetInt64() const { return static_cast<int64_t>(scalar); }
    double GetDouble() const;
    bool GetBool() const { return scalar != 0; }

    // Takes the kind and contents of the JSON value; a reused value drops
    // what the JSON value has not.
    void ConvertFrom(const JsonValue& value);
};

using ConfigSectionTable = std::map<core::string, ConfigTreeValue>;

// The latest remote configuration as a table of its top-level sections, and
// the lists told about it: one per section name (told whether the section is
// present each time a changed text is applied), fetch started and fetch
// completed. Reference counted: the analytics object and every subscription
// hold a reference; the last Release frees the handler.
//
// Threads: ApplyConfigText runs on the thread that delivers the
// configuration and raises its lists under the handler's mutex, which
// registration on the lists and readers of the section table take too
// (GetMutex).
class RemoteConfigHandler
{
public:
    // (section name, reader on the parsed document, from server, present).
    using SectionCallbacks = CallbackArray<void(const core::string&, JsonTransferReader&, bool, bool)>;
    using FetchStartedCallbacks = CallbackArray<void()>;
    // (response ok, changed now, HTTP status).
    using FetchCompletedCallbacks = CallbackArray<void(int32_t, bool, int32_t)>;

    RemoteConfigHandler() = default;
    RemoteConfigHandler(const RemoteConfigHandler&) = delete;
    RemoteConfigHandler& operator=(const RemoteConfigHandler&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // The list of the section, made empty on first use.
    SectionCallbacks& GetSectionList(const char* sectionName);
    FetchStartedCallbacks& GetFetchStartedList() { return m_FetchStarted; }
    FetchCompletedCallbacks& GetFetchCompletedList() { return m_FetchCompleted; }

    // Raises the fetch-started list (the download of a configuration
    // begins).
    void NotifyFetchStarted();
    // A read text whose hash differs from the last applied one replaces the
    // section table and tells every section list; the fetch-completed list
    // is told the outcome either way.
    void ApplyConfigText(const char* text, bool responseOk, bool readSucceeded, int32_t httpStatus);
    // The next text read is applied even when it is the last one applied
    // (a new wait for the configuration).
    void ForgetLastAppliedHash();

    Mutex& GetMutex() { return m_Mutex; }
    // Under GetMutex().
    const ConfigSectionTable& GetSections() const { return m_Sections; }
    bool IsFromServer() const { return m_FromServer; }

private:
    ~RemoteConfigHandler() = default;
    void RebuildSections(const char* text, bool fromServer);

    std::map<core::string, SectionCallbacks> m_SectionLists;
    FetchStartedCallbacks m_FetchStarted;
    FetchCompletedCallbacks m_FetchCompleted;
    Hash128 m_LastAppliedHash;
    ConfigSectionTable m_Sections;
    std::atomic<int32_t> m_RefCount{1};
    Mutex m_Mutex;
    bool m_FromServer = false;
};

// The section's value when the table holds it as an object, else null.
const ConfigTreeValue* FindObjectSection(const ConfigSectionTable& sections, const char* name);
} // namespace VeltoEngine::Analytics
