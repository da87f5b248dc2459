#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host/iOS/View.h"
#include "Host/iOS/ViewController.h"

namespace ios
{

class Bundle;

// A decoded picture (RGBA, 8 bits a channel) read with libpng.
class Image : public Object
{
public:
    // "<name>.png" in the main bundle's folder; null when missing or not a
    // readable PNG.
    static Ref<Image> Named(const std::string& name);
    static Ref<Image> FromFile(const std::string& path);
    // An image of PNG bytes, which it keeps as its PNG representation; null
    // when they are not a PNG.
    static Ref<Image> FromPNGData(std::vector<uint8_t> png);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // The PNG bytes of an image made from them; empty for others (the
    // pixels of files are not kept).
    const std::vector<uint8_t>& PNGRepresentation() const { return m_PNG; }

private:
    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint8_t> m_PNG;
};

// A view that shows one image (nothing is drawn here; it keeps the image).
class ImageView : public View
{
public:
    explicit ImageView(const Ref<Image>& image) : m_Image(image) {}
    Image* GetImage() const { return m_Image.Get(); }
    void SetImage(const Ref<Image>& image) { m_Image = image; }

private:
    Ref<Image> m_Image;
};

// The spinning indicator: a style and whether it animates (not drawn).
class ActivityIndicatorView : public View
{
public:
    explicit ActivityIndicatorView(int style) : m_Style(style) {}
    int Style() const { return m_Style; }
    void StartAnimating() { m_Animating = true; }
    void StopAnimating() { m_Animating = false; }
    bool IsAnimating() const { return m_Animating; }

private:
    int m_Style;
    bool m_Animating = false;
};

// Compiled interface files of a bundle: "<name>.storyboardc" and
// "<name>.nib" count as present when the bundle's folder holds them, and
// instantiate as an empty controller or view.
Ref<ViewController> InstantiateInitialViewControllerOfStoryboard(const std::string& name, const Bundle& bundle);
Ref<View> LoadFirstObjectOfNib(const std::string& name, const Bundle& bundle);

} // namespace ios
