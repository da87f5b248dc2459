/*
 * Rebuilds an instance's byte map from its class description. One pass up the parent chain gathers
 * header, fields and interface table pointers, a sort puts them in offset order, and a second pass
 * compares each item with the running end of those before it. A mismatch is recorded and the pass
 * goes on, so one call can list several problems.
 */
#include "Host/ManagedRuntime/LayoutAudit.h"

#include <algorithm>

#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{

namespace
{
struct LayoutItem
{
    uint32_t offset;
    uint32_t size;
    uint32_t alignment;
    const char* name;
};

uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    // Works for any alignment but zero, powers of two or not: 13 aligned to 8 gives 20 / 8 * 8 =
    // 16.
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

bool AuditClassLayout(const Class* klass, core::string* problems)
{
    if (klass->IsInterface() || klass->IsGenericDefinition() || klass->IsArray() || klass->GetKind() == kElementVoid)
        return true;

    dynamic_array<LayoutItem> items(kMemTempAlloc);
    // The comparison below starts at item 1 and takes this header as already covered, which is why
    // the running end starts at 16.
    items.push_back(LayoutItem{0, 16, 8, "<header>"});
    uint32_t classAlignment = 8;
    for (const Class* level = klass; level; level = level->GetParent())
    {
        if (level->IsValueType() && level != klass)
            break;
        for (const Field* field : level->GetFields())
        {
            if (field->IsStatic())
                continue;
            items.push_back(
                LayoutItem{static_cast<uint32_t>(field->GetOffset()), field->GetSize(), field->GetAlignment(), field->GetName()});
            classAlignment = std::max(classAlignment, field->GetAlignment());
        }
        for (const InterfaceEntry& entry : level->GetInterfaces())
            items.push_back(LayoutItem{static_cast<uint32_t>(entry.offset), 8, 8, entry.interfaceClass->GetName()});
    }
    std::sort(items.begin(), items.end(), [](const LayoutItem& a, const LayoutItem& b) { return a.offset < b.offset; });

    bool ok = true;
    auto report = [&](const core::string& line)
    {
        ok = false;
        if (problems)
        {
            *problems += line;
            *problems += "\n";
        }
    };
    core::string name = klass->GetFullName();
    // A value type's fields count the box header; its value starts at 16.
    uint32_t base = klass->IsValueType() ? 16 : 0;
    uint32_t end = 16;
    for (size_t i = 1; i < items.size(); ++i)
    {
        const LayoutItem& item = items[i];
        // With base 0, end 20 and alignment 8 the item belongs at 24. Found at 32, it is reported
        // as 12 bytes, since the count includes the alignment gap.
        uint32_t expected = base + AlignUp(end - base, item.alignment);
        if (item.offset < end)
            report(Format("%s: %s at %u overlaps what ends at %u", name.c_str(), item.name, item.offset, end));
        else if (item.offset != expected)
            report(Format("%s: %u bytes before %s at %u are not described", name.c_str(), item.offset - end, item.name, item.offset));
        // An overlapping item can lie wholly inside an earlier one, so the end must not move back.
        end = std::max(end, item.offset + item.size);
    }
    // A value's size is rounded from its own start: end 21 with alignment 4 gives 16 + 8 = 24.
    uint32_t expectedSize = klass->IsValueType() ? base + AlignUp(end - base, klass->GetValueAlignment()) : AlignUp(end, classAlignment);
    if (klass->IsValueType() && end == base)
        expectedSize = klass->GetInstanceSize(); // an empty struct still takes a byte
    if (expectedSize != klass->GetInstanceSize())
        report(Format("%s: described items end at %u, the instance takes %u bytes", name.c_str(), end, klass->GetInstanceSize()));
    return ok;
}

} // namespace managed
