#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ios
{

// The general pasteboard: one item, a text or an image. Headless runs keep
// it in the process; a windowed run's text is the desktop clipboard's (SDL),
// so that text copied in the app pastes elsewhere and back. Image items are
// only ever put there by tests: nothing in the app copies an image.
//
// Threads: any.
class Pasteboard
{
public:
    static Pasteboard& General();

    // Whether the item is a text; the text ("" when the item is not one).
    bool HasString() const;
    std::string String() const;
    // The text becomes the item (replacing an image).
    void SetString(const std::string& text);

    bool HasImage() const;
    // The encoded image becomes the item (replacing a text).
    void SetImageForTesting(std::vector<uint8_t> encodedImage);
    // Empty, as at launch.
    void Reset();

private:
    bool UsesDesktopClipboard() const;

    mutable std::mutex m_Mutex;
    std::string m_Text;
    bool m_HasText = false;
    std::vector<uint8_t> m_Image;
    bool m_HasImage = false;
};

} // namespace ios
