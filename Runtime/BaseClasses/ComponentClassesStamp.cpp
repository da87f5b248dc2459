#include "Runtime/BaseClasses/ComponentClassesStamp.h"

namespace gameobject_detail
{
// Starts above the stamp of an empty memo, so that no memo is valid before
// its first answer.
std::atomic<uint64_t> g_ComponentClassesStamp{1};
} // namespace gameobject_detail

void ChangeComponentClassesStamp()
{
    gameobject_detail::g_ComponentClassesStamp.fetch_add(1, std::memory_order_acq_rel);
}
