/*
 * Turns key commands, which report presses but no releases, into key down and key up states for
 * the engine. HandleCommand maps a command to an engine key code and stamps it with the time;
 * ProcessKeyboard, run once a frame, releases keys whose stamp has grown too old. The stamps and
 * the command list belong to the process, not to a view.
 */
#include <cmath>
#include <map>
#include <string>

#include "Host/iOS/Clock.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/Keyboard.h"
#include "Shell/VeltoView.h"

namespace
{
constexpr double kKeyReleaseAge = 0.5;

// Engine key code to the time of the last command for it (seconds since 1970).
std::map<int32_t, double>& PressedKeys()
{
    // Static because HandleCommand has no view to store it in. The sorted map also gives the key
    // order in which ProcessKeyboard reports releases.
    static std::map<int32_t, double> keys;
    return keys;
}

// Gives a reference to the pointer itself, so that CreateKeyboard can store the list through it.
// Null means not built yet.
std::vector<ios::Ref<ios::KeyCommand>>*& KeyCommandList()
{
    static std::vector<ios::Ref<ios::KeyCommand>>* list = nullptr;
    return list;
}

// Older than the release age, compared in whole microseconds so that a key
// stamped exactly half a second before is not yet old.
bool IsOlderThanReleaseAge(double now, double stamp)
{
    // An age of 0.5 gives 500000 on both sides and is not older; 0.500001 gives 500001 and is.
    // Rounding matters because doubles near today's time in seconds are about a quarter of a
    // microsecond apart, so a plain difference can miss 0.5 slightly.
    return std::llround((now - stamp) * 1e6) > std::llround(kKeyReleaseAge * 1e6);
}

// Null means the character has no keypad name, and HandleCommand then keeps the code it already
// had.
const char* KeypadKeyName(char c)
{
    static const char* const kDigits[] = {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]"};
    if (c >= '0' && c <= '9')
        return kDigits[c - '0'];
    switch (c)
    {
    case '\r':
        return "enter";
    case '*':
        return "[*]";
    case '+':
        return "[+]";
    case '-':
        return "[-]";
    case '.':
        return "[.]";
    case '/':
        return "[/]";
    case '=':
        return "equals";
    default:
        return nullptr;
    }
}
} // namespace

std::vector<ios::Ref<ios::KeyCommand>> VeltoView::KeyCommands()
{
    // Typing goes to the on-screen keyboard's field while a show request is
    // in force; a keyboard never shown edits nothing, so the desktop's keys
    // reach the engine from the start.
    KeyboardDelegate* keyboard = KeyboardDelegate::Instance();
    if (keyboard->Status() == kKeyboardStatusEditing && keyboard->Active())
        return {};
    return CreateKeyboard();
}

const std::vector<ios::Ref<ios::KeyCommand>>& VeltoView::CreateKeyboard()
{
    std::vector<ios::Ref<ios::KeyCommand>>*& list = KeyCommandList();
    if (list != nullptr)
        return *list;
    list = new std::vector<ios::Ref<ios::KeyCommand>>();
    // All commands share this action. It captures nothing, so the list can outlive every view.
    const ios::KeyCommand::Action action = [](ios::KeyCommand& command) { HandleCommand(command); };
    auto add = [&](const std::string& input, int64_t flags) { list->push_back(ios::MakeRef<ios::KeyCommand>(input, flags, action)); };
    // This string gives 73 commands; the keypad adds 17, the shifted letters 26, and the special
    // keys and lone modifiers 5 each, 126 in all.
    static const std::string kFirstKeys = std::string("1234567890-=qwertyuiop[]asdfghjkl;'\\`zxcvbnm,./!@#$%^&*()_+{}:\"|<>?~") + " \t\r\b\\";
    for (char c : kFirstKeys)
        add(std::string(1, c), 0);
    for (char c : std::string("1234567890-=*+/.\r"))
        add(std::string(1, c), ios::kKeyModifierNumericPad);
    for (char c : std::string("QWERTYUIOPASDFGHJKLZXCVBNM"))
        add(std::string(1, c), ios::kKeyModifierShift);
    for (const std::string* special : {&ios::kKeyInputUpArrow, &ios::kKeyInputDownArrow, &ios::kKeyInputLeftArrow, &ios::kKeyInputRightArrow, &ios::kKeyInputEscape})
        list->push_back(ios::MakeRef<ios::KeyCommand>(*special, 0, action));
    for (int64_t flag : {ios::kKeyModifierAlphaShift, ios::kKeyModifierShift, ios::kKeyModifierControl, ios::kKeyModifierAlternate, ios::kKeyModifierCommand})
        add(std::string(), flag);
    return *list;
}

void VeltoView::HandleCommand(ios::KeyCommand& command)
{
    const std::string& input = command.Input();
    const int64_t flags = command.ModifierFlags();
    const char first = input.empty() ? '\0' : input[0];
    VeltoSendKeyCommand(&command);
    // The signed cast makes bytes from 128 up negative, so they fail the range check and become 0.
    // The letter a gives 97.
    int32_t code = static_cast<int8_t>(first);
    if (!IsValidCodeForButton(code))
        code = 0;
    static const struct
    {
        int64_t flag;
        const char* name;
    } kModifierKeys[] = {
        {ios::kKeyModifierAlphaShift, "caps lock"}, {ios::kKeyModifierShift, "left shift"}, {ios::kKeyModifierControl, "left ctrl"},
        {ios::kKeyModifierAlternate, "left alt"},   {ios::kKeyModifierCommand, "left cmd"},
    };
    // Each later match overwrites the code, so the order of the steps is the priority: character,
    // modifier, keypad, special key. Within this table the last set flag wins: shift with command
    // gives left cmd.
    for (const auto& modifier : kModifierKeys)
        if ((flags & modifier.flag) != 0)
            code = VeltoKeyCodeFromName(modifier.name);
    if ((flags & ios::kKeyModifierNumericPad) != 0)
        if (const char* keypad = KeypadKeyName(first))
            code = VeltoKeyCodeFromName(keypad);
    static const struct
    {
        const std::string* input;
        const char* name;
    } kSpecialKeys[] = {
        {&ios::kKeyInputUpArrow, "up"},     {&ios::kKeyInputDownArrow, "down"}, {&ios::kKeyInputLeftArrow, "left"},
        {&ios::kKeyInputRightArrow, "right"}, {&ios::kKeyInputEscape, "escape"},
    };
    for (const auto& special : kSpecialKeys)
        if (command.InputIs(*special.input))
            code = VeltoKeyCodeFromName(special.name);

    const double now = ios::Clock::Main().SecondsSince1970();
    auto [entry, inserted] = PressedKeys().emplace(code, now);
    // A held key repeats its command; only its stamp is renewed, so the engine gets a single key
    // down. With commands at 10.0 and 10.3 seconds, the release comes in the first frame after
    // 10.8.
    if (!inserted)
    {
        entry->second = now;
        return;
    }
    VeltoSetKeyState(code, true);
}

void VeltoView::ProcessKeyboard()
{
    std::map<int32_t, double>& pressed = PressedKeys();
    if (pressed.empty())
        return;
    const double now = ios::Clock::Main().SecondsSince1970();
    // Codes are collected first because erasing from the map inside the loop over it would break
    // the iteration.
    std::vector<int32_t> expired;
    for (const auto& [code, stamp] : pressed)
        if (IsOlderThanReleaseAge(now, stamp))
            expired.push_back(code);
    for (int32_t code : expired)
    {
        pressed.erase(code);
        VeltoSetKeyState(code, false);
    }
}

void VeltoView::ResetPressedKeysForTests()
{
    // The engine is not told, so no key up is sent for keys that were held.
    PressedKeys().clear();
}
