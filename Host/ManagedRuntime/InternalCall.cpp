/*
 * Binds wrapper slots to native functions by name. AddInternalCall fills a table, slots enter
 * themselves in a linked list when constructed, and a slot looks up its function on first use or
 * when ResolveAllInternalCalls walks the list. Once resolved, a slot keeps its function, so
 * replacing or removing a table entry later does not affect it. Where both mutexes are needed, the
 * list's is taken before the table's; new code must keep that order to avoid deadlock.
 */
#include "Host/ManagedRuntime/InternalCall.h"

#include <cstring>
#include <mutex>
#include <new>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{

namespace
{
struct TableEntry
{
    const void* function;
    core::string kinds;
};

struct InternalCallTable
{
    std::mutex mutex;
    // The two arrays run in parallel: names[i] belongs to entries[i], so both must grow and shrink
    // together under the mutex.
    dynamic_array<core::string> names{kMemMono};
    dynamic_array<TableEntry> entries{kMemMono};

    // The caller holds the mutex. Taking a string_view lets FindInternalCall search for part of a
    // signature without copying it.
    int Find(std::string_view name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (std::string_view(names[i].c_str(), names[i].size()) == name)
                return static_cast<int>(i);
        }
        return -1;
    }
};

InternalCallTable& GetInternalCallTable()
{
    alignas(InternalCallTable) static unsigned char storage[sizeof(InternalCallTable)];
    static InternalCallTable* table = ::new (storage) InternalCallTable();
    return *table;
}
} // namespace

void AddInternalCall(const char* name, const void* function, const char* kinds)
{
    // A null function must stay out of the table, because slots read null as "not resolved yet".
    if (!name || !function)
        return;
    InternalCallTable& table = GetInternalCallTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    int index = table.Find(name);
    if (index >= 0)
    {
        table.entries[index].function = function;
        table.entries[index].kinds = kinds ? kinds : "";
        return;
    }
    table.names.push_back(core::string(name, kMemMono));
    table.entries.push_back(TableEntry{function, core::string(kinds ? kinds : "", kMemMono)});
}

void RemoveInternalCall(const char* name)
{
    InternalCallTable& table = GetInternalCallTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    int index = table.Find(name);
    if (index < 0)
        return;
    table.names.erase(table.names.begin() + index);
    table.entries.erase(table.entries.begin() + index);
}

bool FindInternalCall(const char* signature, InternalCallEntry* entry)
{
    if (!signature)
        return false;
    InternalCallTable& table = GetInternalCallTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::string_view text(signature);
    int index = table.Find(text);
    // "VeltoEngine.Object::GetInstanceID(VeltoEngine.Object)" is tried whole, then as
    // "VeltoEngine.Object::GetInstanceID". The whole text goes first so that an entry registered
    // for one overload wins over the bare name.
    if (index < 0)
    {
        size_t parenthesis = text.find('(');
        if (parenthesis != std::string_view::npos)
            index = table.Find(text.substr(0, parenthesis));
    }
    if (index < 0)
        return false;
    if (entry)
    {
        entry->function = table.entries[index].function;
        entry->kinds = table.entries[index].kinds.c_str();
    }
    return true;
}

// ---- Slots ----

struct InternalCallSlotList
{
    std::mutex mutex;
    InternalCallSlotBase* head = nullptr;
    size_t count = 0;
};

static InternalCallSlotList& GetSlotList()
{
    // Slots at namespace scope are constructed during static initialization, in no fixed order
    // across source files, so the list is built on first use. It is never destroyed, so slot
    // destructors at exit still find it.
    alignas(InternalCallSlotList) static unsigned char storage[sizeof(InternalCallSlotList)];
    static InternalCallSlotList* list = ::new (storage) InternalCallSlotList();
    return *list;
}

// The signature pointer is kept without a copy, so its text must outlive the slot; a string
// literal does.
InternalCallSlotBase::InternalCallSlotBase(const char* signature, core::string kinds) : m_Signature(signature), m_Kinds(kinds, kMemMono)
{
    InternalCallSlotList& list = GetSlotList();
    std::lock_guard<std::mutex> lock(list.mutex);
    // New slots go to the front, so ResolveAllInternalCalls visits, and reports, the latest
    // constructed first.
    m_Next = list.head;
    if (list.head)
        list.head->m_Previous = this;
    list.head = this;
    ++list.count;
}

InternalCallSlotBase::~InternalCallSlotBase()
{
    InternalCallSlotList& list = GetSlotList();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        list.head = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
    --list.count;
}

bool InternalCallSlotBase::TryResolve()
{
    if (IsResolved())
        return true;
    InternalCallEntry entry;
    // The kinds must match exactly, since the slot calls the function through a cast to its own
    // signature: "i4(p)" does not accept "i8(p)". Pointers all read "p", so a differing pointee
    // type goes unnoticed.
    if (!FindInternalCall(m_Signature, &entry) || m_Kinds != entry.kinds)
        return false;
    // Racing threads store the same value.
    m_Function.store(entry.function, std::memory_order_release);
    return true;
}

const void* InternalCallSlotBase::Resolve()
{
    if (!TryResolve())
        RaiseMissingMethodException(m_Signature);
    // The raise above does not return, so the function is set by now.
    return m_Function.load(std::memory_order_acquire);
}

size_t ResolveAllInternalCalls(core::string* missing)
{
    // The lock is held for the whole walk, so no slot can be unlinked under the loop.
    InternalCallSlotList& list = GetSlotList();
    std::lock_guard<std::mutex> lock(list.mutex);
    size_t unresolved = 0;
    for (InternalCallSlotBase* slot = list.head; slot; slot = slot->m_Next)
    {
        if (slot->TryResolve())
            continue;
        ++unresolved;
        if (missing)
        {
            *missing += slot->GetSignature();
            *missing += "\n";
        }
    }
    return unresolved;
}

size_t GetInternalCallSlotCount()
{
    InternalCallSlotList& list = GetSlotList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.count;
}

namespace internal_call_detail
{
void AppendStructKind(core::string& text, size_t size)
{
    // A 12-byte struct gives "s12". Only the size is recorded, so different structs of equal size
    // count as the same kind.
    text += Format("s%zu", size);
}
} // namespace internal_call_detail

} // namespace managed
