// Fuzz target of the event container reader. The first byte picks the read
// buffer's size (1 to 255 bytes, 0 for the service's 2,048); the rest is
// split at its first three NUL bytes into the contents of "e", "s", "g" and
// "c" (a part left out is a missing file). The loaded block must be
// consistent, and a container saved from it must load back to the same
// events wherever its texts are JSON objects (the only texts the service
// stores).
//
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "Modules/VeltoAnalytics/EventContainer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// The seeds: directories the writer makes.
void WriteEventContainerSeeds(const char* folder)
{
    const std::string root = (std::filesystem::temp_directory_path() / ("container-seeds-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root);
    struct Seed
    {
        const char* header;
        const char* group;
        std::vector<std::pair<const char*, uint32_t>> events;
    };
    const Seed seeds[] = {
        {"{\"h\":1}", "2", {{"{\"e\":1}", 0}, {"{\"e\":2}", 3}}},
        {"{\"h\":2}", "3|https://example.invalid/events", {{"{\"e\":1}", 5}}},
        {"{}", "", {}},
    };
    int index = 0;
    for (const Seed& seed : seeds)
    {
        EventContainer container(root.c_str(), nullptr);
        container.SetSessionHeader(seed.header);
        container.SetGroup(seed.group);
        for (const auto& event : seed.events)
            container.AddEvent(event.first, event.second);
        if (!container.Save())
            std::exit(1);
        std::string bytes(1, static_cast<char>(index == 1 ? 7 : 0));
        const char* files[] = {"e", "s", "g", "c"};
        for (int i = 0; i < 4; ++i)
        {
            std::ifstream stream(root + "/" + container.GetName().c_str() + "/" + files[i], std::ios::binary);
            bytes += std::string(std::istreambuf_iterator<char>(stream), {});
            if (i < 3)
                bytes += '\0';
        }
        WriteFuzzSeed(folder, "container" + std::to_string(index++), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::filesystem::remove_all(root);
}

std::string& Root()
{
    static std::string s_Root = (std::filesystem::temp_directory_path() / ("container-fuzz-" + std::to_string(getpid()))).string();
    return s_Root;
}

void WriteFile(const std::string& directory, const char* file, std::string_view content)
{
    std::ofstream(directory + "/" + file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool IsJsonObjectText(const core::string& text)
{
    return text.size() >= 2 && text[0] == '{' && text[text.size() - 1] == '}';
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteEventContainerSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    std::filesystem::remove_all(Root());
    std::filesystem::create_directories(Root());
    std::atexit([] { std::filesystem::remove_all(Root()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t bufferSize = data[0] != 0 ? data[0] : 2048;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    const char* name = "170000000000007.0badf00d";
    const std::string directory = Root() + "/" + name;
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const char* files[] = {"e", "s", "g", "c"};
    for (const char* file : files)
    {
        if (rest.data() == nullptr)
            break;
        const size_t split = rest.find('\0');
        WriteFile(directory, file, rest.substr(0, split));
        rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    }

    std::vector<char> buffer(bufferSize);
    EventContainer loaded(Root().c_str(), nullptr);
    if (!loaded.Load(name, buffer.data(), buffer.size()))
        return 0;
    const EventBlock& block = loaded.GetBlock();
    if (block.events.size() != block.flags.size() || loaded.GetCreationSeconds() != 1700000000u || loaded.GetCounter() != 7)
        __builtin_trap();
    uint32_t flagged = 0;
    for (size_t i = 0; i < block.flags.size(); ++i)
        flagged += (block.flags[i] & 1u) != 0 ? 1 : 0;
    if (flagged != block.flaggedCount)
        __builtin_trap();

    // Written again into a fresh directory and read back.
    EventContainer copy((Root() + "/copy").c_str(), nullptr);
    std::filesystem::remove_all(Root() + "/copy");
    std::filesystem::create_directories(Root() + "/copy");
    // The writer's headers and markers are single lines.
    if (loaded.GetSessionHeader().find('\n') == core::string::npos)
        copy.SetSessionHeader(loaded.GetSessionHeader().c_str());
    if (loaded.GetGroup().find('\n') == core::string::npos)
        copy.SetGroup(loaded.GetGroup().c_str());
    std::vector<size_t> kept;
    for (size_t i = 0; i < block.events.size(); ++i)
    {
        const core::string& text = block.events[i];
        if (!IsJsonObjectText(text) || text.find('\n') != core::string::npos)
            continue;
        copy.AddEvent(text.c_str(), block.flags[i]);
        kept.push_back(i);
    }
    // Neither events nor a header: nothing a directory can be loaded from.
    if (!copy.Save() || (kept.empty() && copy.GetSessionHeader().empty()))
        return 0;
    EventContainer again((Root() + "/copy").c_str(), nullptr);
    if (!again.Load(copy.GetName().c_str(), buffer.data(), buffer.size()))
        __builtin_trap();
    if (again.GetEventCount() != kept.size())
        __builtin_trap();
    for (size_t i = 0; i < kept.size(); ++i)
        if (!(again.GetBlock().events[i] == block.events[kept[i]]) || again.GetBlock().flags[i] != block.flags[kept[i]])
            __builtin_trap();
    return 0;
}
