#pragma once

#include <cstdint>

// One input event of the immediate-mode GUI: a pointer button, move or drag, a
// key, or another GUI event kind. The input code fills one record per raw
// event, the GUI event queue stores copies, the GUI processes them and the
// managed Event wraps one record each. Each record owns its command-name text
// exclusively (copies duplicate it).
struct InputEventData
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kInitial = 11, // a new record
        kUsed = 12,
    };

    int64_t type = kInitial; // signed, sign-extended
    float mousePosition[2] = {};
    float delta[2] = {};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    char16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;

    InputEventData() = default;
    // A new record on the given display (what Init gives).
    explicit InputEventData(int32_t display) : displayIndex(display) {}
    InputEventData(const InputEventData& other)
    {
        CopyFieldsFrom(other);
        if (other.m_CommandName != nullptr)
            m_CommandName = DuplicateCommandName(other.m_CommandName);
    }
    InputEventData& operator=(const InputEventData& other);
    ~InputEventData() { delete[] m_CommandName; }

    // Type 11, every other field zero, no command name, the given display.
    void Init(int32_t display)
    {
        CopyFieldsFrom(InputEventData(display));
        delete[] m_CommandName;
        m_CommandName = nullptr;
    }

    // Null when there is none.
    const char* GetCommandName() const { return m_CommandName; }
    // Replaces the text with an owned copy (null for none).
    void SetCommandName(const char* name);

private:
    // Every field but the command name. Events are queued and copied several
    // times a frame (the controller poll alone reports 17 keys), so this and
    // the copy stay inline.
    void CopyFieldsFrom(const InputEventData& other)
    {
        type = other.type;
        mousePosition[0] = other.mousePosition[0];
        mousePosition[1] = other.mousePosition[1];
        delta[0] = other.delta[0];
        delta[1] = other.delta[1];
        button = other.button;
        modifiers = other.modifiers;
        pressure = other.pressure;
        clickCount = other.clickCount;
        character = other.character;
        keyCode = other.keyCode;
        displayIndex = other.displayIndex;
    }
    // An owned copy of the text (null for none).
    static char* DuplicateCommandName(const char* text);

    char* m_CommandName = nullptr;
};

// The initialise step under the name the GUI and the managed wrapper use.
inline void GuiInputEventInit(InputEventData& event, int32_t displayIndex)
{
    event.Init(displayIndex);
}
