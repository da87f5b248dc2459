#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"

// Every manager slot as it stood when this was made, put back when it goes.
// A fixture that starts from an empty manager context (InitializeManagerContext)
// holds one, so that the managers other tests of the program installed for
// the program's life are in their slots again after it.
class SavedManagerSlots
{
public:
    SavedManagerSlots()
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
            m_Managers[slot] = GetManagerFromSlot(slot);
    }
    ~SavedManagerSlots()
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetManagerInSlot(slot, m_Managers[slot]);
    }
    SavedManagerSlots(const SavedManagerSlots&) = delete;
    SavedManagerSlots& operator=(const SavedManagerSlots&) = delete;

private:
    Object* m_Managers[kManagerCount];
};
