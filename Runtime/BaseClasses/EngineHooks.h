#pragma once

// The engine hook table: single function pointers that a module fills when it
// provides a service and that core code calls only when set. Each reader fixes
// the slot it reads and the function type stored there; all slots are null
// until a module registers.
constexpr int kEngineHookCount = 238;

using EngineHookFunction = void (*)();

// Null for an empty slot or a slot number outside the table.
EngineHookFunction GetEngineHook(int slot);
// A slot number outside the table is refused with an error.
void SetEngineHook(int slot, EngineHookFunction function);

template <class F> F GetEngineHookAs(int slot)
{
    return reinterpret_cast<F>(GetEngineHook(slot));
}
template <class F> void SetEngineHookAs(int slot, F function)
{
    SetEngineHook(slot, reinterpret_cast<EngineHookFunction>(function));
}
