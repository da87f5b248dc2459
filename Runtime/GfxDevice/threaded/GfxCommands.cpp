#include "Runtime/GfxDevice/threaded/GfxCommands.h"

namespace
{
struct CommandEntry
{
    const char* name;
    bool handled;
};

constexpr CommandEntry kCommands[] = {
#define VELTO_GFX_COMMAND_ENTRY(id, name, handled) {#name, (handled) != 0},
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ENTRY)
#undef VELTO_GFX_COMMAND_ENTRY
};

// The list has every id from the first to the last, without a gap.
constexpr bool CheckIds()
{
    uint32_t expected = kGfxFirstCommand;
#define VELTO_GFX_COMMAND_CHECK(id, name, handled)                                                                                         \
    if (id != expected++)                                                                                                                  \
        return false;
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_CHECK)
#undef VELTO_GFX_COMMAND_CHECK
    return expected == kGfxLastCommand + 1;
}
static_assert(CheckIds(), "the command ids run from 10001 to 10215 without gaps");
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kGfxLastCommand - kGfxFirstCommand + 1);
} // namespace

const char* GetGfxCommandName(uint32_t id)
{
    if (id < kGfxFirstCommand || id > kGfxLastCommand)
        return nullptr;
    return kCommands[id - kGfxFirstCommand].name;
}

bool IsGfxCommandHandled(uint32_t id)
{
    if (id < kGfxFirstCommand || id > kGfxLastCommand)
        return false;
    return kCommands[id - kGfxFirstCommand].handled;
}
