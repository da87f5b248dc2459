/*
 * Holds a single text or image item and passes its text through the desktop clipboard where one is
 * in use. The setters clear the other kind, so the two flags are not both true. Text reads go to
 * SDL unless an image is held here or the clipboard is not in use; then the stored flags and text
 * answer. Public methods take the mutex, and the clipboard check runs under it without locking
 * again.
 */
#include "Host/iOS/Pasteboard.h"

#include <utility>

#include <SDL.h>

#include "Host/iOS/HostConfiguration.h"

namespace ios
{

Pasteboard& Pasteboard::General()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

bool Pasteboard::UsesDesktopClipboard() const
{
    // Evaluated at each call, so the answer follows SDL's video subsystem being started or shut
    // down.
    return !CurrentHostConfiguration().headless && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool Pasteboard::HasString() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_HasImage && UsesDesktopClipboard())
        return SDL_HasClipboardText() == SDL_TRUE;
    return m_HasText;
}

std::string Pasteboard::String() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_HasImage && UsesDesktopClipboard())
    {
        // SDL allocates this text, so it is copied first and then given back with SDL_free.
        char* text = SDL_GetClipboardText();
        std::string copy = text != nullptr ? text : "";
        SDL_free(text);
        return copy;
    }
    return m_HasText ? m_Text : std::string();
}

void Pasteboard::SetString(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Image.clear();
    m_HasImage = false;
    m_Text = text;
    m_HasText = true;
    if (UsesDesktopClipboard())
        SDL_SetClipboardText(text.c_str());
}

bool Pasteboard::HasImage() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_HasImage;
}

void Pasteboard::SetImageForTesting(std::vector<uint8_t> encodedImage)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Image = std::move(encodedImage);
    m_HasImage = true;
    m_Text.clear();
    m_HasText = false;
}

void Pasteboard::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Image.clear();
    m_HasImage = false;
    m_Text.clear();
    m_HasText = false;
}

} // namespace ios
