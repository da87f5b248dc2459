#pragma once

#include <cstdint>
#include <exception>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

// What both frame editors share beside their own state.
namespace Frames
{
using EditorTextTable = managed::Collections::Generic::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;

// Fills the table from "key:text" lines. Lines end at "\n" (a "\r" before it
// is dropped); the key is the text before the first ':' and the text what
// lies between it and a second ':'; a line without ':' is skipped and a key
// given twice keeps its last text. A null source adds nothing.
void FillTextTable(EditorTextTable& table, managed::String* source);

// A decimal integer with optional surrounding blanks and an optional sign,
// as the frame-count entries hold it: System.FormatException for anything
// else, System.OverflowException outside the 32-bit range.
int32_t ParseEntryInteger(const managed::String* text);

// Lowers an open-panel count by one, never below 0: a lower with nothing open
// must not leave the blocker shown.
inline void LowerPanelCount(int32_t& count)
{
    if (count > 0)
        --count;
}

// Clears an editor's busy and undoing flags when the undo action that holds
// it ends by an exception (the exception goes on to the engine's log); an
// action that ends normally leaves them to whoever finishes it.
class UndoFailureScope
{
public:
    UndoFailureScope(bool& busy, bool& undoing) : m_Busy(busy), m_Undoing(undoing) {}
    ~UndoFailureScope()
    {
        if (std::uncaught_exceptions() > m_Exceptions)
            m_Busy = m_Undoing = false;
    }
    UndoFailureScope(const UndoFailureScope&) = delete;
    UndoFailureScope& operator=(const UndoFailureScope&) = delete;

private:
    bool& m_Busy;
    bool& m_Undoing;
    int m_Exceptions = std::uncaught_exceptions();
};
} // namespace Frames
