#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

// The client-side objects that stand for back-end objects, and the payload
// records the client and the worker share. A client state record's address is
// the handle the client hands out; the worker stores the back end's state into
// it before any later command of the stream runs.

struct ClientBlendState
{
    GfxBlendState descriptor;
    const DeviceBlendState* backend = nullptr;
};

struct ClientDepthState
{
    GfxDepthState descriptor;
    const DeviceDepthState* backend = nullptr;
};

struct ClientStencilState
{
    GfxStencilState descriptor;
    const DeviceStencilState* backend = nullptr;
};

struct ClientRasterState
{
    GfxRasterState descriptor;
    const DeviceRasterState* backend = nullptr;
};

// Handles are the client records themselves; null stays null.
inline const ClientBlendState* ClientRecordOf(const DeviceBlendState* state)
{
    return reinterpret_cast<const ClientBlendState*>(state);
}
inline const ClientDepthState* ClientRecordOf(const DeviceDepthState* state)
{
    return reinterpret_cast<const ClientDepthState*>(state);
}
inline const ClientStencilState* ClientRecordOf(const DeviceStencilState* state)
{
    return reinterpret_cast<const ClientStencilState*>(state);
}
inline const ClientRasterState* ClientRecordOf(const DeviceRasterState* state)
{
    return reinterpret_cast<const ClientRasterState*>(state);
}
template <class Record> auto BackendStateOf(const Record* record) -> decltype(record->backend)
{
    return record != nullptr ? record->backend : nullptr;
}

// Clear's payload: flags, colour, depth, stencil (28 bytes).
struct ClearCommandRecord
{
    uint32_t flags;
    ColorRGBAf color;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearCommandRecord) == 28);
