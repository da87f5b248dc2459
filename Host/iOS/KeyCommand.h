#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Host/iOS/Object.h"

namespace ios
{

// Modifier flags of a key command.
enum KeyModifierFlags : int64_t
{
    kKeyModifierAlphaShift = 0x10000,
    kKeyModifierShift = 0x20000,
    kKeyModifierControl = 0x40000,
    kKeyModifierAlternate = 0x80000,
    kKeyModifierCommand = 0x100000,
    kKeyModifierNumericPad = 0x200000,
};

// The inputs of the keys that type no character. Each is one shared text, so
// comparing a command's input with one of them by address (InputIs) tells the
// key apart from any text that merely reads the same.
extern const std::string kKeyInputUpArrow;
extern const std::string kKeyInputDownArrow;
extern const std::string kKeyInputLeftArrow;
extern const std::string kKeyInputRightArrow;
extern const std::string kKeyInputEscape;

// A hardware key (input text and modifier flags) that a responder offers; the
// action runs when that key is pressed while the responder is in the chain.
class KeyCommand : public Object
{
public:
    using Action = std::function<void(KeyCommand& command)>;

    // An input that is one of the constants above (that very object) keeps
    // its identity; any other text is copied.
    KeyCommand(const std::string& input, int64_t modifierFlags, Action action);

    const std::string& Input() const { return *m_Input; }
    int64_t ModifierFlags() const { return m_ModifierFlags; }
    bool InputIs(const std::string& constant) const { return m_Input == &constant; }
    bool Matches(const std::string& input, int64_t modifierFlags) const { return *m_Input == input && m_ModifierFlags == modifierFlags; }
    void Perform() { if (m_Action) m_Action(*this); }

private:
    std::string m_OwnInput;
    const std::string* m_Input;
    int64_t m_ModifierFlags;
    Action m_Action;
};

} // namespace ios
