#include "Host/iOS/KeyCommand.h"

namespace ios
{

const std::string kKeyInputUpArrow = "UIKeyInputUpArrow";
const std::string kKeyInputDownArrow = "UIKeyInputDownArrow";
const std::string kKeyInputLeftArrow = "UIKeyInputLeftArrow";
const std::string kKeyInputRightArrow = "UIKeyInputRightArrow";
const std::string kKeyInputEscape = "UIKeyInputEscape";

const std::string* SpecialKeyInput(const std::string& text)
{
    for (const std::string* constant : {&kKeyInputUpArrow, &kKeyInputDownArrow, &kKeyInputLeftArrow, &kKeyInputRightArrow, &kKeyInputEscape})
        if (*constant == text)
            return constant;
    return nullptr;
}

KeyCommand::KeyCommand(const std::string& input, int64_t modifierFlags, Action action)
    : m_ModifierFlags(modifierFlags), m_Action(std::move(action))
{
    if (const std::string* constant = SpecialKeyInput(input))
    {
        m_Input = constant;
    }
    else
    {
        m_OwnInput = input;
        m_Input = &m_OwnInput;
    }
}

} // namespace ios
