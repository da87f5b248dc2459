#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Boot options: keys from the "boot.config" file of the data folder and from
// the command line ("-key value"), each with a list of values. A key given
// again puts its new value at index 0, so the value given last wins and the
// command line (read after the file) overrides it. A key given without a value
// holds a null value at that place.
//
// Threads: filled on the main thread at start-up, read-only afterwards.

namespace BootConfigKeys
{
inline constexpr const char kMaxNumLoopsNoJobBeforeGoingIdle[] = "max-num-loops-no-job-before-going-idle";
inline constexpr const char kGfxEnableGfxJobs[] = "gfx-enable-gfx-jobs";
inline constexpr const char kGfxEnableNativeGfxJobs[] = "gfx-enable-native-gfx-jobs";
inline constexpr const char kGfxDisableMtRendering[] = "gfx-disable-mt-rendering";
inline constexpr const char kGfxJobsSync[] = "gfx-jobs-sync";
inline constexpr const char kForceGfxJobs[] = "force-gfx-jobs";
inline constexpr const char kForceGfxDirect[] = "force-gfx-direct";
inline constexpr const char kForceGfxSt[] = "force-gfx-st";
inline constexpr const char kForceGfxMt[] = "force-gfx-mt";
inline constexpr const char kPreloadManagerThreadStackSize[] = "preload-manager-thread-stack-size";
inline constexpr const char kWaitForNativeDebugger[] = "wait-for-native-debugger";
inline constexpr const char kWaitForManagedDebugger[] = "wait-for-managed-debugger";
inline constexpr const char kHttpFileSystemEnable[] = "http-filesystem-enable";
inline constexpr const char kHttpFileSystemPrefix[] = "http-filesystem-prefix";
} // namespace BootConfigKeys

inline constexpr const char kBootConfigFileName[] = "boot.config";
// Files above this size are refused rather than read into one block.
inline constexpr size_t kMaxBootConfigFileSize = 1024 * 1024;

class BootConfigData
{
public:
    BootConfigData();
    ~BootConfigData();
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    void Clear();
    // A null value records the key without a value.
    void Append(const char* key, const char* value);
    // "-key value" pairs; "-key" followed by another "-option" or by nothing has
    // no value; arguments that are neither are ignored.
    void AppendArguments(const char* const* arguments, int argumentCount);
    // The "boot.config" text: one "key=value" a line, both trimmed; empty lines
    // and lines starting with '#' skipped; a line without '=' is a key without
    // a value; a line with an empty key is skipped.
    void AppendFileText(const char* text, size_t length);

    bool HasKey(const char* key) const;
    // Null when the key is absent, has fewer values, or has none at that index.
    // The text stays valid until the configuration is next changed.
    const char* GetValue(const char* key, size_t index = 0) const;

private:
    // Keys indexed by name, each with its values in the order given; kept in
    // the source file so that users of the options do not compile its containers.
    struct Storage;
    std::unique_ptr<Storage> m_Storage;
};

BootConfigData& GetBootConfigData();

// Formats the path, clears the configuration, reads the file and then adds
// the arguments. Returns false when the file cannot be read (missing, not
// readable, or larger than kMaxBootConfigFileSize); the configuration then
// holds the arguments alone.
bool InitBootConfigFromFile(const char* const* arguments, int argumentCount, const char* pathFormat, ...)
    __attribute__((format(printf, 3, 4)));
// Clears the configuration and fills it from the arguments alone.
void InitBootConfigFromArgs(const char* const* arguments, int argumentCount);

class BootBoolOption
{
public:
    BootBoolOption(BootConfigData& config, const char* key, bool defaultValue) : m_Config(&config), m_Key(key), m_Default(defaultValue) {}

    // Absent key: the default. A missing or empty value, "true", "yes", "1" or
    // "on": true. "false", "no", "0" or "off": false (ASCII case ignored).
    // Anything else: the default.
    bool Get(size_t index = 0) const;
    const char* GetKey() const { return m_Key; }

private:
    BootConfigData* m_Config;
    const char* m_Key;
    bool m_Default;
};

class BootIntOption
{
public:
    BootIntOption(BootConfigData& config, const char* key, int32_t defaultValue) : m_Config(&config), m_Key(key), m_Default(defaultValue) {}

    // The value as a decimal 32-bit integer (white space around it allowed,
    // optional sign); the default when absent, empty, not a number or out of range.
    int32_t Get(size_t index = 0) const;
    const char* GetKey() const { return m_Key; }

private:
    BootConfigData* m_Config;
    const char* m_Key;
    int32_t m_Default;
};

class BootStringOption
{
public:
    BootStringOption(BootConfigData& config, const char* key, const char* defaultValue)
        : m_Config(&config), m_Key(key), m_Default(defaultValue)
    {
    }

    // The value at the index; the default when the key is absent or has no
    // value there.
    const char* Get(size_t index = 0) const;
    const char* GetKey() const { return m_Key; }

private:
    BootConfigData* m_Config;
    const char* m_Key;
    const char* m_Default;
};
