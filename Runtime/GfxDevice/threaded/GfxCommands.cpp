#include "Runtime/GfxDevice/threaded/GfxCommands.h"

namespace
{
constexpr int kMaxPayloadFields = 8;

struct CommandEntry
{
    const char* name;
    bool handled;
    GfxPayloadField payload[kMaxPayloadFields];
};

#define VELTO_GFX_PAYLOAD_FIELDS(...) __VA_ARGS__

using namespace gfxpayload;

constexpr CommandEntry kCommands[] = {
#define VELTO_GFX_COMMAND_ENTRY(id, name, handled, payload) {#name, (handled) != 0, {VELTO_GFX_PAYLOAD_FIELDS payload}},
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ENTRY)
#undef VELTO_GFX_COMMAND_ENTRY
};

// The list has every id from the first to the last, without a gap.
constexpr bool CheckIds()
{
    uint32_t expected = kGfxFirstCommand;
#define VELTO_GFX_COMMAND_CHECK(id, name, handled, payload)                                                                                \
    if (id != expected++)                                                                                                                  \
        return false;
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_CHECK)
#undef VELTO_GFX_COMMAND_CHECK
    return expected == kGfxLastCommand + 1;
}
static_assert(CheckIds(), "the command ids run from 10001 to 10215 without gaps");
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kGfxLastCommand - kGfxFirstCommand + 1);

// Every payload ends within its array; a tail or an unwritten marker is its
// last field; unhandled ids have none.
constexpr bool CheckPayloads()
{
    for (const CommandEntry& entry : kCommands)
    {
        int count = 0;
        while (count < kMaxPayloadFields && entry.payload[count].kind != 0)
            ++count;
        if (count == kMaxPayloadFields)
            return false;
        for (int i = 0; i + 1 < count; ++i)
        {
            if (entry.payload[i].kind != 1)
                return false;
        }
        if (!entry.handled && count != 0 && entry.payload[0].kind != 3)
            return false;
    }
    return true;
}
static_assert(CheckPayloads(), "payloads: at most 7 fields, a tail or unwritten marker only at the end");

const CommandEntry* Find(uint32_t id)
{
    if (id < kGfxFirstCommand || id > kGfxLastCommand)
        return nullptr;
    return &kCommands[id - kGfxFirstCommand];
}
} // namespace

const char* GetGfxCommandName(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->name : nullptr;
}

bool IsGfxCommandHandled(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr && entry->handled;
}

const GfxPayloadField* GetGfxCommandPayload(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->payload : nullptr;
}

bool IsGfxCommandPayloadFixed(uint32_t id)
{
    const GfxPayloadField* field = GetGfxCommandPayload(id);
    if (field == nullptr)
        return false;
    for (; field->kind != 0; ++field)
    {
        if (field->kind != 1)
            return false;
    }
    return true;
}

uint32_t GetGfxCommandPayloadBytes(uint32_t id, uint64_t start)
{
    const GfxPayloadField* field = GetGfxCommandPayload(id);
    if (field == nullptr)
        return 0;
    uint64_t position = start + 4;
    for (; field->kind != 0; ++field)
    {
        if (field->kind == 3)
            return 0;
        position = (position + field->alignment - 1) & ~uint64_t(field->alignment - 1);
        position += field->size;
    }
    return static_cast<uint32_t>(position - start);
}
