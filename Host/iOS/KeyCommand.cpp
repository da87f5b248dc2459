/*
 * Defines the shared key inputs and decides, when a command is built, whether it points at one of
 * them or at its own copy.
 */
#include "Host/iOS/KeyCommand.h"

namespace ios
{

const std::string kKeyInputUpArrow = "UIKeyInputUpArrow";
const std::string kKeyInputDownArrow = "UIKeyInputDownArrow";
const std::string kKeyInputLeftArrow = "UIKeyInputLeftArrow";
const std::string kKeyInputRightArrow = "UIKeyInputRightArrow";
const std::string kKeyInputEscape = "UIKeyInputEscape";

namespace
{
// Compares addresses, not characters: another string reading "UIKeyInputEscape" is not special and
// gets copied.
bool IsSpecialKeyInput(const std::string& input)
{
    for (const std::string* constant : {&kKeyInputUpArrow, &kKeyInputDownArrow, &kKeyInputLeftArrow, &kKeyInputRightArrow, &kKeyInputEscape})
        if (constant == &input)
            return true;
    return false;
}
} // namespace

KeyCommand::KeyCommand(const std::string& input, int64_t modifierFlags, Action action)
    : m_ModifierFlags(modifierFlags), m_Action(std::move(action))
{
    if (IsSpecialKeyInput(input))
    {
        // The constants live as long as the program, so the pointer stays good.
        m_Input = &input;
    }
    else
    {
        m_OwnInput = input;
        m_Input = &m_OwnInput;
    }
}

} // namespace ios
