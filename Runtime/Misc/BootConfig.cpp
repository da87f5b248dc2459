#include "Runtime/Misc/BootConfig.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// [begin, end) without surrounding white space.
static void Trim(const char*& begin, const char*& end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
}

namespace
{
// Lets the key index be searched with a plain text, without making a string.
struct BootConfigKeyHash
{
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
} // namespace

struct BootConfigData::Storage
{
    // Oldest first, so that a new value is appended; index 0 of GetValue is the back.
    using Values = std::vector<std::unique_ptr<std::string>>;
    std::unordered_map<std::string, Values, BootConfigKeyHash, std::equal_to<>> keys;

    const Values* Find(const char* key) const
    {
        if (key == nullptr)
            return nullptr;
        const auto it = keys.find(std::string_view(key));
        return it != keys.end() ? &it->second : nullptr;
    }
};

BootConfigData::BootConfigData() : m_Storage(std::make_unique<Storage>())
{
}

BootConfigData::~BootConfigData() = default;

void BootConfigData::Clear()
{
    m_Storage->keys.clear();
}

void BootConfigData::Append(const char* key, const char* value)
{
    if (key == nullptr || key[0] == '\0')
        return;

    auto it = m_Storage->keys.find(std::string_view(key));
    if (it == m_Storage->keys.end())
        it = m_Storage->keys.emplace(key, Storage::Values()).first;
    it->second.push_back(value != nullptr ? std::make_unique<std::string>(value) : nullptr);
}

void BootConfigData::AppendArguments(const char* const* arguments, int argumentCount)
{
    if (arguments == nullptr)
        return;
    for (int i = 0; i < argumentCount; ++i)
    {
        const char* argument = arguments[i];
        if (argument == nullptr || argument[0] != '-' || argument[1] == '\0')
            continue;

        const char* value = nullptr;
        if (i + 1 < argumentCount && arguments[i + 1] != nullptr && arguments[i + 1][0] != '-')
            value = arguments[++i];
        Append(argument + 1, value);
    }
}

void BootConfigData::AppendFileText(const char* text, size_t length)
{
    if (text == nullptr)
        return;

    const char* const end = text + length;
    const char* lineBegin = text;
    while (lineBegin < end)
    {
        const char* lineEnd = static_cast<const char*>(memchr(lineBegin, '\n', static_cast<size_t>(end - lineBegin)));
        if (lineEnd == nullptr)
            lineEnd = end;
        const char* next = lineEnd < end ? lineEnd + 1 : end;

        const char* begin = lineBegin;
        const char* stop = lineEnd;
        Trim(begin, stop);
        lineBegin = next;
        if (begin == stop || *begin == '#')
            continue;

        const char* equals = static_cast<const char*>(memchr(begin, '=', static_cast<size_t>(stop - begin)));
        const char* keyEnd = equals != nullptr ? equals : stop;
        const char* keyBegin = begin;
        Trim(keyBegin, keyEnd);
        if (keyBegin == keyEnd)
            continue;

        std::string key(keyBegin, keyEnd);
        if (equals == nullptr)
        {
            Append(key.c_str(), nullptr);
            continue;
        }
        const char* valueBegin = equals + 1;
        const char* valueEnd = stop;
        Trim(valueBegin, valueEnd);
        std::string value(valueBegin, valueEnd);
        Append(key.c_str(), value.c_str());
    }
}

bool BootConfigData::HasKey(const char* key) const
{
    return m_Storage->Find(key) != nullptr;
}

const char* BootConfigData::GetValue(const char* key, size_t index) const
{
    const Storage::Values* values = m_Storage->Find(key);
    if (values == nullptr || index >= values->size())
        return nullptr;
    const std::unique_ptr<std::string>& value = (*values)[values->size() - 1 - index];
    return value != nullptr ? value->c_str() : nullptr;
}

BootConfigData& GetBootConfigData()
{
    static BootConfigData s_BootConfig;
    return s_BootConfig;
}

// Reads at most kMaxBootConfigFileSize bytes of a regular file; false when
// the file cannot be opened or read, is larger, or is no regular file (a FIFO,
// a device or a folder is refused without being read: opening a FIFO alone
// would wait for a writer, so it is opened without waiting).
static bool ReadBootConfigFile(const char* path, std::string& text)
{
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat info;
    const bool known = fstat(descriptor, &info) == 0;
    if (!known || !S_ISREG(info.st_mode))
    {
        if (known)
        {
            std::string message = std::string("Boot config file '") + path + "' is not a regular file and is ignored.";
            ErrorString(message.c_str());
        }
        close(descriptor);
        return false;
    }
    FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr)
    {
        close(descriptor);
        return false;
    }

    bool ok = true;
    char chunk[4096];
    for (;;)
    {
        size_t read = fread(chunk, 1, sizeof(chunk), file);
        if (text.size() + read > kMaxBootConfigFileSize)
        {
            std::string message = std::string("Boot config file '") + path + "' is larger than " + std::to_string(kMaxBootConfigFileSize) +
                                  " bytes and is ignored.";
            ErrorString(message.c_str());
            ok = false;
            break;
        }
        text.append(chunk, read);
        if (read < sizeof(chunk))
        {
            ok = ferror(file) == 0;
            break;
        }
    }
    fclose(file);
    return ok;
}

bool InitBootConfigFromFile(const char* const* arguments, int argumentCount, const char* pathFormat, ...)
{
    BootConfigData& config = GetBootConfigData();
    config.Clear();

    bool ok = false;
    if (pathFormat != nullptr)
    {
        char path[PATH_MAX];
        va_list values;
        va_start(values, pathFormat);
        int length = vsnprintf(path, sizeof(path), pathFormat, values);
        va_end(values);

        std::string text;
        if (length >= 0 && static_cast<size_t>(length) < sizeof(path) && ReadBootConfigFile(path, text))
        {
            config.AppendFileText(text.data(), text.size());
            ok = true;
        }
    }

    config.AppendArguments(arguments, argumentCount);
    return ok;
}

void InitBootConfigFromArgs(const char* const* arguments, int argumentCount)
{
    BootConfigData& config = GetBootConfigData();
    config.Clear();
    config.AppendArguments(arguments, argumentCount);
}

bool BootBoolOption::Get(size_t index) const
{
    if (!m_Config->HasKey(m_Key))
        return m_Default;

    const char* value = m_Config->GetValue(m_Key, index);
    if (value == nullptr || value[0] == '\0')
        return true;
    static const char* const kTrueTexts[] = {"true", "yes", "1", "on"};
    static const char* const kFalseTexts[] = {"false", "no", "0", "off"};
    for (const char* text : kTrueTexts)
    {
        if (StrICmp(value, text) == 0)
            return true;
    }
    for (const char* text : kFalseTexts)
    {
        if (StrICmp(value, text) == 0)
            return false;
    }
    return m_Default;
}

static bool ParseInt32(const char* text, int32_t& result)
{
    const char* begin = text;
    const char* end = text + strlen(text);
    Trim(begin, end);

    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-'))
    {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end)
        return false;

    int64_t magnitude = 0;
    for (const char* p = begin; p < end; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > static_cast<int64_t>(INT32_MAX) + 1)
            return false;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return false;
    result = static_cast<int32_t>(value);
    return true;
}

int32_t BootIntOption::Get(size_t index) const
{
    const char* value = m_Config->GetValue(m_Key, index);
    int32_t result = 0;
    if (value == nullptr || !ParseInt32(value, result))
        return m_Default;
    return result;
}

const char* BootStringOption::Get(size_t index) const
{
    const char* value = m_Config->GetValue(m_Key, index);
    return value != nullptr ? value : m_Default;
}
