/*
 * Translates between key codes and their lower-case names. One table, filled on first use and
 * constant afterwards, is indexed by code, so code to name is a single array read. Name to code
 * searches a list of codes sorted by name while that list exists, and otherwise compares names one
 * by one. Both ways give the same answer, because no two codes share a name; the sorted list only
 * saves time.
 */
#include "Runtime/Input/KeyCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Room for "joystick %d button %d" with any two integers, so that the
// formatting can be seen not to cut (the longest name is 21 bytes).
constexpr size_t kKeyNameCapacity = 40;

struct KeyNameTable
{
    // Zero-filled, so a code that is never set reads as the empty name, and the one-character
    // names written below are already terminated.
    char names[kKeyCodeCount][kKeyNameCapacity] = {};

    void Set(int32_t code, const char* name) { std::snprintf(names[code], kKeyNameCapacity, "%s", name); }

    KeyNameTable()
    {
        Set(8, "backspace");
        Set(9, "tab");
        Set(12, "clear");
        Set(13, "return");
        Set(19, "pause");
        Set(27, "escape");
        Set(32, "space");
        // Printable ASCII characters name themselves. A to Z (65 to 90) are skipped and stay
        // nameless; a to z are left to the next loop.
        for (int32_t code = 33; code <= 126; ++code)
            if (code <= 64 || (code >= 91 && code <= 96) || code >= 123)
                names[code][0] = static_cast<char>(code);
        for (int32_t code = 97; code <= 122; ++code)
            names[code][0] = static_cast<char>(code);
        Set(127, "delete");
        for (int32_t i = 0; i < 96; ++i)
            std::snprintf(names[160 + i], kKeyNameCapacity, "world %d", i);
        for (int32_t i = 0; i < 10; ++i)
            std::snprintf(names[256 + i], kKeyNameCapacity, "[%d]", i);
        SetRun(266, {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"});
        SetRun(273, {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"});
        for (int32_t i = 1; i <= 15; ++i)
            std::snprintf(names[281 + i], kKeyNameCapacity, "f%d", i);
        // The 23 names fill 300 to 322 in this order: "right shift" has to land on kKeyRightShift
        // (303), and kKeyMouse0 (323) follows directly.
        SetRun(300, {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl", "right alt",
                     "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose", "help", "print screen",
                     "sys req", "break", "menu", "power", "euro", "undo"});
        for (int32_t i = 0; i <= 6; ++i)
            std::snprintf(names[kKeyMouse0 + i], kKeyNameCapacity, "mouse %d", i);
        for (int32_t button = 0; button < kJoystickButtonsPerRow; ++button)
            std::snprintf(names[kKeyJoystickButton0 + button], kKeyNameCapacity, "joystick button %d", button);
        // Starts at 1 because row 0 got its names, without a joystick number, in the loop above.
        for (int32_t joystick = 1; joystick < kJoystickRowCount; ++joystick)
            for (int32_t button = 0; button < kJoystickButtonsPerRow; ++button)
                std::snprintf(names[JoystickButtonKeyCode(joystick, button)], kKeyNameCapacity, "joystick %d button %d", joystick,
                              button);
    }

    void SetRun(int32_t first, std::initializer_list<const char*> run)
    {
        for (const char* name : run)
            Set(first++, name);
    }
};

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable table;
    return table;
}

// The codes that have a name, ordered by name: the name-to-code map.
dynamic_array<int16_t>* s_CodesByName = nullptr;

bool KeyNameLess(int16_t a, int16_t b)
{
    const KeyNameTable& table = GetKeyNameTable();
    return std::strcmp(table.names[a], table.names[b]) < 0;
}
} // namespace

const char* KeyNameFromCode(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    return GetKeyNameTable().names[code];
}

int32_t KeyCodeFromName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return kKeyNone;
    const KeyNameTable& table = GetKeyNameTable();
    if (s_CodesByName == nullptr)
    {
        for (int32_t code = 0; code < kKeyCodeCount; ++code)
            if (std::strcmp(table.names[code], name) == 0)
                return code;
        return kKeyNone;
    }
    const int16_t* first = s_CodesByName->begin();
    const int16_t* last = s_CodesByName->end();
    // The comparison must order names exactly as KeyNameLess does, or the binary search would miss
    // entries. It yields the first name not below the text, which may be a different name, hence
    // the check that follows.
    const int16_t* found =
        std::lower_bound(first, last, name, [&table](int16_t code, const char* text) { return std::strcmp(table.names[code], text) < 0; });
    if (found == last || std::strcmp(table.names[*found], name) != 0)
        return kKeyNone;
    return *found;
}

int32_t JoystickButtonKeyCode(int32_t row, int32_t button)
{
    if (row < 0 || row >= kJoystickRowCount || button < 0 || button >= kJoystickButtonsPerRow)
        return kKeyNone;
    return kKeyJoystickButton0 + row * kJoystickButtonsPerRow + button;
}

void BuildKeyNameMap()
{
    if (s_CodesByName != nullptr)
        return;
    // The pointer is set before the list is filled and sorted, so no lookup may overlap this call.
    s_CodesByName = new dynamic_array<int16_t>(kMemInput);
    const KeyNameTable& table = GetKeyNameTable();
    // Nameless codes stay out of the list. The highest code, 669, fits an int16_t.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        if (table.names[code][0] != '\0')
            s_CodesByName->push_back(static_cast<int16_t>(code));
    std::sort(s_CodesByName->begin(), s_CodesByName->end(), &KeyNameLess);
}

void FreeKeyNameMap()
{
    delete s_CodesByName;
    // Back to null, so that lookups return to walking the table and a later build starts afresh.
    s_CodesByName = nullptr;
}

bool IsKeyNameMapBuilt()
{
    return s_CodesByName != nullptr;
}
