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
    explicit InputEventData(int32_t display) { Init(display); }
    InputEventData(const InputEventData& other);
    InputEventData& operator=(const InputEventData& other);
    ~InputEventData();

    // Type 11, every other field zero, no command name, the given display.
    void Init(int32_t display);

    // Null when there is none.
    const char* GetCommandName() const { return m_CommandName; }
    // Replaces the text with an owned copy (null for none).
    void SetCommandName(const char* name);

private:
    void CopyFieldsFrom(const InputEventData& other);

    char* m_CommandName = nullptr;
};

// The initialise step under the name the GUI and the managed wrapper use.
inline void GuiInputEventInit(InputEventData& event, int32_t displayIndex)
{
    event.Init(displayIndex);
}
