/*
 * Builds ready-made UI controls as trees of game objects: panel, button, text, images, slider,
 * scrollbar, toggle, input field, dropdown and scroll view. A creator takes its root from
 * CreateUIElementRoot, hangs children below it with CreateUIObject, then uses the helpers of the
 * unnamed namespace to add graphics and set rectangles, and wires the parts to the control's
 * component. The root comes back without a parent, so placing it in a scene is left to the caller.
 * The dropdown and the scroll view obtain their bars from CreateScrollbar and move them into their
 * own tree. Sizes and colours shared by the creators sit in DefaultControlsStatics, filled by
 * Initialize and read through ControlStatics. The Describe functions register the types, fields
 * and methods with the managed runtime.
 */
#include "ScriptingApi/UI/DefaultControls.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Dropdown.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Scrollbar.h"
#include "ScriptingApi/UI/Slider.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/Toggle.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/Canvas.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// The reference is const, so the creators can read the shared sizes and colours but not alter them
// for one another.
const DefaultControlsStatics& ControlStatics()
{
    return *managed::GetStatics<DefaultControlsStatics>();
}

// The callers pass the result on with .Get() in the same expression. The temporary Ref lives until
// that full expression ends, so the string is held for the whole call; storing the bare pointer
// for later would lose that hold.
Ref<managed::String> Name(const char* name)
{
    return managed::String::Create(name);
}

// Works on objects that already carry a RectTransform, which CreateUIElementRoot and
// CreateUIObject both add before anything else. The helpers below use the result without a check.
Ref<RectTransform> RectOf(GameObject& go)
{
    return managed::As<RectTransform>(go.get_transform().Get());
}

// The size delta is added to the span between the anchors. With equal anchors it is the size
// itself, as for the toggle's 20 by 20 box; with anchors 0 and 1 it is the difference from the
// parent, so -20 on a parent 160 wide gives 140.
void Place(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta)
{
    Ref<RectTransform> rect = RectOf(go);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_anchoredPosition(anchoredPosition);
    rect->set_sizeDelta(sizeDelta);
}

// Anchors and size delta only; the anchored position stays where it is.
void Stretch(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 sizeDelta)
{
    Ref<RectTransform> rect = RectOf(go);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_sizeDelta(sizeDelta);
}

// Anchors on the parent's corners with no size delta make the object as large as its parent, and
// it follows when the parent is resized.
void FullStretch(GameObject& go)
{
    Stretch(go, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f));
}

// A graphic draws through a canvas renderer on its own object, and the
// graphic classes name no required components, so the renderer comes first.
template <class G> Ref<G> AddGraphic(GameObject& go)
{
    go.AddComponent<CanvasRenderer>();
    return go.AddComponent<G>();
}

// An image with the sprite, sliced when asked, in the colour.
Ref<Image> AddImage(GameObject& go, Sprite* sprite, bool sliced, Color color)
{
    // AddGraphic has to come first, as it supplies the canvas renderer along with the image.
    Ref<Image> image = AddGraphic<Image>(go);
    image->set_sprite(sprite);
    // Without slicing the image keeps the type it was created with, as the slider's knob does.
    if (sliced)
        image->set_type(Image::ImageType::Sliced);
    image->set_color(color);
    return image;
}

// Leaves the label with the shared text colour and the default font. Callers that want another
// alignment or rich text setting change it on the returned label, after the defaults are in.
Ref<Text> AddText(GameObject& go, const char* text)
{
    Ref<Text> label = AddGraphic<Text>(go);
    label->set_text(Name(text).Get());
    DefaultControls::SetDefaultTextValues(label.Get());
    return label;
}

// The offsets run from the anchors to the rectangle's own corners: offsetMin to the lower left
// one, offsetMax to the upper right one. A positive offsetMin and a negative offsetMax therefore
// both shrink the rectangle inwards.
void AnchorWithOffsets(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax)
{
    Ref<RectTransform> rect = RectOf(go);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_offsetMin(offsetMin);
    rect->set_offsetMax(offsetMax);
}

// Full stretch, then inset by the offsets.
void StretchWithOffsets(GameObject& go, Vector2 offsetMin, Vector2 offsetMax)
{
    FullStretch(go);
    AnchorWithOffsets(go, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), offsetMin, offsetMax);
}

// A viewport clips through the stencil with its own image kept out of sight.
void AddViewportMask(GameObject& go, Sprite* maskSprite)
{
    // The mask's image serves as a shape for the stencil; with showMaskGraphic off it is not
    // painted itself, so the background behind the viewport stays visible.
    go.AddComponent<Mask>()->set_showMaskGraphic(false);
    Ref<Image> image = AddGraphic<Image>(go);
    image->set_sprite(maskSprite);
    image->set_type(Image::ImageType::Sliced);
}

// A scrollbar standing along the right edge, filling upwards.
Ref<Scrollbar> MakeVerticalBar(GameObject& bar)
{
    Ref<Scrollbar> scrollbar = bar.GetComponent<Scrollbar>();
    // Comes before the rectangle is touched, because the width kept below is read from the
    // rectangle as this call leaves it.
    scrollbar->SetDirection(Scrollbar::Direction::BottomToTop, true);
    Ref<RectTransform> rect = RectOf(bar);
    rect->set_anchorMin(Vector2(1.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    // The pivot in the upper right corner makes the bar's thickness extend inwards from the
    // parent's right edge instead of straddling it.
    rect->set_pivot(Vector2(1.0f, 1.0f));
    // Keeps the thickness and drops the length: with the vertical anchors at 0 and 1, a height
    // delta of zero makes the bar exactly as tall as its parent.
    rect->set_sizeDelta(Vector2(rect->get_sizeDelta().x, 0.0f));
    return scrollbar;
}
} // namespace

// The strings are the names the managed side sees, each bound to the member that holds the sprite.
// Renaming a member in C++ leaves the managed name alone as long as its string is kept.
void DefaultControls::Resources::Describe(managed::ClassBuilder<Resources>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Resources", kUIAssembly).NestedIn<DefaultControls>();
    d.Field("standard", &Resources::standard, kFieldPublic);
    d.Field("background", &Resources::background, kFieldPublic);
    d.Field("inputField", &Resources::inputField, kFieldPublic);
    d.Field("knob", &Resources::knob, kFieldPublic);
    d.Field("checkmark", &Resources::checkmark, kFieldPublic);
    d.Field("dropdown", &Resources::dropdown, kFieldPublic);
    d.Field("mask", &Resources::mask, kFieldPublic);
}
MANAGED_CLASS_DEFINE(DefaultControls::Resources)

Ref<GameObject> DefaultControls::CreateUIElementRoot(managed::String* name, Vector2 size)
{
    // The RectTransform is added before the size is set, since the size delta belongs to it. No
    // parent and no layer are set here.
    Ref<GameObject> root = GameObject::Create(name);
    Ref<RectTransform> rect = root->AddComponent<RectTransform>();
    rect->set_sizeDelta(size);
    return root;
}

// The RectTransform goes on before parenting, so that SetParentAndAlign links the transform the
// object will keep. With a null parent that call returns early and the object comes back
// unparented.
Ref<GameObject> DefaultControls::CreateUIObject(managed::String* name, GameObject* parent)
{
    Ref<GameObject> go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    SetParentAndAlign(go.Get(), parent);
    return go;
}

// A null label raises a null reference exception before anything is changed. AddText calls this
// for its labels; the input field's prompt does not pass through here and gets its colour
// separately.
void DefaultControls::SetDefaultTextValues(Text* lbl)
{
    if (lbl == nullptr)
        managed::RaiseNullReferenceException("");
    lbl->set_color(ControlStatics().s_TextColor);
    lbl->AssignDefaultFont();
}

// Besides linking the transforms, this copies the parent's layer to the child. The copy is made
// once, at this moment, so a later change of the parent's layer is not followed.
void DefaultControls::SetParentAndAlign(GameObject* child, GameObject* parent)
{
    // A missing child is treated like a missing parent: there is nothing to
    // align.
    if (!VeltoEngine::Object::op_Implicit(parent) || !VeltoEngine::Object::op_Implicit(child))
        return;
    Ref<Transform> childTransform = managed::As<Transform>(child->get_transform().Get());
    Ref<Transform> parentTransform = managed::As<Transform>(parent->get_transform().Get());
    childTransform->SetParent(parentTransform.Get(), false);
    // Recursion matters when a finished tree is attached: a bar from CreateScrollbar arrives with
    // its slide zone and handle, and all three objects have to take the new layer.
    SetLayerRecursively(child, parent->get_layer());
}

// Goes depth first, the object itself before its children. A null object ends that branch quietly.
// The depth of the recursion equals the depth of the tree.
void DefaultControls::SetLayerRecursively(GameObject* go, int32_t layer)
{
    if (!VeltoEngine::Object::op_Implicit(go))
        return;
    go->set_layer(layer);
    Ref<Transform> transform = managed::As<Transform>(go->get_transform().Get());
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerRecursively(transform->GetChild(i)->get_gameObject().Get(), layer);
}

Ref<GameObject> DefaultControls::CreatePanel(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> panel = CreateUIElementRoot(Name("Panel").Get(), statics.s_ThickElementSize);
    // Replaces the 160 by 30 size given to the root just before: the panel has no size of its own
    // and fills whatever parent it is put under.
    Place(*panel, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f));
    AddImage(*panel, resources.background.Get(), true, statics.s_PanelColor);
    return panel;
}

Ref<GameObject> DefaultControls::CreateButton(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Button").Get(), statics.s_ThickElementSize);
    Ref<GameObject> textObject = CreateUIObject(Name("Text").Get(), root.Get());
    AddImage(*root, resources.standard.Get(), true, statics.s_DefaultSelectableColor);
    // The button finds the image on its own object when it wakes.
    root->AddComponent<Button>();
    Ref<Text> text = AddText(*textObject, "Button");
    text->set_alignment(TextAnchor::MiddleCenter);
    // The caption covers the whole button, so its centred alignment centres the text on the button
    // at any size.
    FullStretch(*textObject);
    return root;
}

// The resources go unused here, as in CreateImage and CreateRawImage; the parameter keeps the
// signature equal to that of the other creators.
Ref<GameObject> DefaultControls::CreateText(Resources)
{
    Ref<GameObject> go = CreateUIElementRoot(Name("Text").Get(), ControlStatics().s_ThickElementSize);
    AddText(*go, "Text");
    return go;
}

Ref<GameObject> DefaultControls::CreateImage(Resources)
{
    Ref<GameObject> go = CreateUIElementRoot(Name("Image").Get(), ControlStatics().s_ImageElementSize);
    // No sprite is assigned, so the image starts blank for the caller to fill.
    AddGraphic<Image>(*go);
    return go;
}

Ref<GameObject> DefaultControls::CreateRawImage(Resources)
{
    Ref<GameObject> go = CreateUIElementRoot(Name("Raw Image").Get(), ControlStatics().s_ImageElementSize);
    AddGraphic<RawImage>(*go);
    return go;
}

// The tree is root, then Back, Fill Zone and Handle Zone, with Fill and Handle inside their zones.
// The zones are fixed insets of the root, while Fill and Handle are the rectangles handed to the
// slider. Creation order is also sibling order, which puts the handle in front of the fill and the
// fill in front of the background.
Ref<GameObject> DefaultControls::CreateSlider(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Slider").Get(), statics.s_ThinElementSize);
    Ref<GameObject> background = CreateUIObject(Name("Back").Get(), root.Get());
    Ref<GameObject> fillArea = CreateUIObject(Name("Fill Zone").Get(), root.Get());
    Ref<GameObject> fill = CreateUIObject(Name("Fill").Get(), fillArea.Get());
    Ref<GameObject> handleArea = CreateUIObject(Name("Handle Zone").Get(), root.Get());
    Ref<GameObject> handle = CreateUIObject(Name("Handle").Get(), handleArea.Get());

    AddImage(*background, resources.background.Get(), true, statics.s_DefaultSelectableColor);
    // The anchors at a quarter and three quarters of the height give a track half as tall as the
    // control: 10 on a slider 20 high.
    Stretch(*background, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f), Vector2(0.0f, 0.0f));

    // With centred pivots on a slider 160 wide, the zone is 140 wide and shifted 5 to the left,
    // running from 5 to 145. The fill's extra width of 10, set below, adds 5 at both ends, so a
    // full bar runs from 0 to 150, which is where the handle's centre stands at the far end.
    Place(*fillArea, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f), Vector2(-5.0f, 0.0f), Vector2(-20.0f, 0.0f));

    AddImage(*fill, resources.standard.Get(), true, statics.s_DefaultSelectableColor);
    RectOf(*fill)->set_sizeDelta(Vector2(10.0f, 0.0f));

    // Insets the zone by half a handle at both ends: it runs from 10 to 150 of 160. A handle 20
    // wide, centred on either end, then still lies within the slider.
    Stretch(*handleArea, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(-20.0f, 0.0f));

    Ref<Image> handleImage = AddImage(*handle, resources.knob.Get(), false, statics.s_DefaultSelectableColor);
    RectOf(*handle)->set_sizeDelta(Vector2(20.0f, 0.0f));

    // Added once the parts exist, because the slider is given their rectangles and the handle's
    // image as its target graphic.
    Ref<Slider> slider = root->AddComponent<Slider>();
    slider->set_fillRect(RectOf(*fill).Get());
    slider->set_handleRect(RectOf(*handle).Get());
    slider->set_targetGraphic(handleImage.Get());
    slider->set_direction(Slider::Direction::LeftToRight);
    return root;
}

// Makes a horizontal bar of 160 by 20. CreateDropdown and CreateScrollView also start from it, and
// MakeVerticalBar turns it upright, so changes to the sizes here show up in those controls too.
Ref<GameObject> DefaultControls::CreateScrollbar(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Scrollbar").Get(), statics.s_ThinElementSize);
    Ref<GameObject> slidingArea = CreateUIObject(Name("Slide Zone").Get(), root.Get());
    Ref<GameObject> handle = CreateUIObject(Name("Handle").Get(), slidingArea.Get());

    AddImage(*root, resources.background.Get(), true, statics.s_DefaultSelectableColor);
    Ref<Image> handleImage = AddImage(*handle, resources.standard.Get(), true, statics.s_DefaultSelectableColor);

    // The zone gives up 20 on both axes and the handle adds 20 back on both. On a bar of 160 by 20
    // the zone is 140 by 0, and a handle whose anchors span it all covers the full 160 by 20. If
    // the anchors shrink to a point, a grip of 20 by 20 remains. Taking the same amount off both
    // axes lets the layout serve an upright bar as well.
    Stretch(*slidingArea, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(-20.0f, -20.0f));
    RectOf(*handle)->set_sizeDelta(Vector2(20.0f, 20.0f));

    Ref<Scrollbar> scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->set_handleRect(RectOf(*handle).Get());
    scrollbar->set_targetGraphic(handleImage.Get());
    return root;
}

// The checkmark is a child of the box and so moves with it, while the label is a sibling of the
// box under the root.
Ref<GameObject> DefaultControls::CreateToggle(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Toggle").Get(), statics.s_ThickElementSize);
    Ref<GameObject> background = CreateUIObject(Name("Back").Get(), root.Get());
    Ref<GameObject> checkmark = CreateUIObject(Name("Check").Get(), background.Get());
    Ref<GameObject> label = CreateUIObject(Name("Label").Get(), root.Get());

    Ref<Image> backgroundImage = AddImage(*background, resources.standard.Get(), true, statics.s_DefaultSelectableColor);
    Ref<Image> checkmarkImage = AddGraphic<Image>(*checkmark);
    checkmarkImage->set_sprite(resources.checkmark.Get());
    AddText(*label, "Toggle");

    Ref<Toggle> toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);
    // The checkmark image is assigned directly to a field, after isOn was set; at the time of that
    // setter the toggle had no graphic yet.
    toggle->graphic = checkmarkImage;
    toggle->set_targetGraphic(backgroundImage.Get());

    // Pins the box to the upper left corner. Its centre lies 10 in and 10 down, so with a centred
    // pivot the 20 by 20 box touches both edges.
    Place(*background, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(10.0f, -10.0f), Vector2(20.0f, 20.0f));
    Place(*checkmark, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f));
    // On a root of 160 by 30 the label runs from 23 to 155 across and from 1 to 28 upwards, which
    // is 132 by 27. Its left inset of 23 clears the box, 20 wide, by 3.
    AnchorWithOffsets(*label, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(23.0f, 1.0f), Vector2(-5.0f, -2.0f));
    return root;
}

Ref<GameObject> DefaultControls::CreateInputField(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Input Field").Get(), statics.s_ThickElementSize);
    Ref<GameObject> placeholder = CreateUIObject(Name("Prompt").Get(), root.Get());
    Ref<GameObject> textObject = CreateUIObject(Name("Text").Get(), root.Get());

    AddImage(*root, resources.inputField.Get(), true, statics.s_DefaultSelectableColor);
    Ref<InputField> field = root->AddComponent<InputField>();

    Ref<Text> text = AddText(*textObject, "");
    // Typed markup tags are shown as plain characters instead of styling the text.
    text->set_richText(false);

    Ref<Text> prompt = AddGraphic<Text>(*placeholder);
    prompt->set_text(Name("Type here...").Get());
    prompt->set_fontStyle(FontStyle::Italic);
    // The prompt borrows the typed text's colour at half its alpha, so the text has to be set up
    // first. With the shared text colour, whose alpha is 1, the prompt gets 0.5.
    Color promptColor = text->get_color();
    promptColor.a *= 0.5f;
    prompt->set_color(promptColor);

    // Both texts receive the same rectangle, so the prompt sits exactly where typing appears. On a
    // field of 160 by 30 it is 140 wide (160 - 10 - 10) and 17 high (30 - 6 - 7).
    StretchWithOffsets(*textObject, Vector2(10.0f, 6.0f), Vector2(-10.0f, -7.0f));
    StretchWithOffsets(*placeholder, Vector2(10.0f, 6.0f), Vector2(-10.0f, -7.0f));

    field->set_textComponent(text.Get());
    field->set_placeholder(prompt.Get());
    return root;
}

// Builds the control (label and arrow) together with a list template holding a viewport, the
// content and one sample item. The parts are first created and parented, then given components
// from the item outwards, and placed at the end.
Ref<GameObject> DefaultControls::CreateDropdown(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Dropdown").Get(), statics.s_ThickElementSize);
    Ref<GameObject> label = CreateUIObject(Name("Label").Get(), root.Get());
    Ref<GameObject> arrow = CreateUIObject(Name("Arrow").Get(), root.Get());
    Ref<GameObject> templateObject = CreateUIObject(Name("Template").Get(), root.Get());
    Ref<GameObject> viewport = CreateUIObject(Name("View").Get(), templateObject.Get());
    Ref<GameObject> content = CreateUIObject(Name("Content").Get(), viewport.Get());
    Ref<GameObject> item = CreateUIObject(Name("Item").Get(), content.Get());
    Ref<GameObject> itemBackground = CreateUIObject(Name("Item Back").Get(), item.Get());
    Ref<GameObject> itemCheckmark = CreateUIObject(Name("Item Check").Get(), item.Get());
    Ref<GameObject> itemLabel = CreateUIObject(Name("Item Label").Get(), item.Get());

    Ref<GameObject> scrollbarObject = CreateScrollbar(resources);
    // CreateScrollbar returns a root of its own, so the bar is attached here by hand; this also
    // gives it the template's layer.
    SetParentAndAlign(scrollbarObject.Get(), templateObject.Get());
    Ref<Scrollbar> scrollbar = MakeVerticalBar(*scrollbarObject);

    // The list's entry.
    Ref<Text> itemLabelText = AddText(*itemLabel, "");
    itemLabelText->set_alignment(TextAnchor::MiddleLeft);
    Ref<Image> itemBackgroundImage = AddGraphic<Image>(*itemBackground);
    itemBackgroundImage->set_color(Color32::op_ImplicitToColor(Color32(245, 245, 245, 255)));
    Ref<Image> itemCheckmarkImage = AddGraphic<Image>(*itemCheckmark);
    itemCheckmarkImage->set_sprite(resources.checkmark.Get());
    Ref<Toggle> itemToggle = item->AddComponent<Toggle>();
    itemToggle->set_targetGraphic(itemBackgroundImage.Get());
    itemToggle->graphic = itemCheckmarkImage;
    itemToggle->set_isOn(true);

    // The list around it.
    AddImage(*templateObject, resources.standard.Get(), true, statics.s_DefaultSelectableColor);
    Ref<ScrollRect> scrollRect = templateObject->AddComponent<ScrollRect>();
    scrollRect->set_content(RectOf(*content).Get());
    scrollRect->set_viewport(RectOf(*viewport).Get());
    // The list scrolls vertically alone, and no horizontal bar is made for it.
    scrollRect->set_horizontal(false);
    scrollRect->set_movementType(ScrollRect::MovementType::Clamped);
    scrollRect->set_verticalScrollbar(scrollbar.Get());
    scrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);

    AddViewportMask(*viewport, resources.mask.Get());

    // The control itself.
    Ref<Text> labelText = AddText(*label, "");
    labelText->set_alignment(TextAnchor::MiddleLeft);
    Ref<Image> arrowImage = AddGraphic<Image>(*arrow);
    arrowImage->set_sprite(resources.dropdown.Get());
    Ref<Image> backgroundImage = AddImage(*root, resources.standard.Get(), true, statics.s_DefaultSelectableColor);
    Ref<Dropdown> dropdown = root->AddComponent<Dropdown>();
    dropdown->set_targetGraphic(backgroundImage.Get());
    dropdown->set_template(RectOf(*templateObject).Get());
    dropdown->set_captionText(labelText.Get());
    dropdown->set_itemText(itemLabelText.Get());

    const char* const optionNames[] = {"Option 1", "Option 2", "Option 3"};
    // The sample item shows the first option's name, so the template reads sensibly before any
    // real entry exists.
    itemLabelText->set_text(Name(optionNames[0]).Get());
    // The options are added straight to the list that the dropdown hands out, so the caption is
    // refreshed explicitly after the loop. The caption label must have been set by then.
    for (const char* optionName : optionNames)
        dropdown->get_options()->Add(managed::New<DropdownOptionData>(Name(optionName).Get()));
    dropdown->RefreshCaption();

    // Placement, the template last so that it can be left inactive.
    Ref<RectTransform> templateRect = RectOf(*templateObject);
    // Anchored to the control's bottom edge with the pivot at its own top, the list hangs below
    // the control at the same width. Raised by 2, it overlaps the control slightly: its 150 units
    // run from 2 above that edge to 148 below it.
    templateRect->set_anchorMin(Vector2(0.0f, 0.0f));
    templateRect->set_anchorMax(Vector2(1.0f, 0.0f));
    templateRect->set_pivot(Vector2(0.5f, 1.0f));
    templateRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    templateRect->set_sizeDelta(Vector2(0.0f, 150.0f));

    Ref<RectTransform> viewportRect = RectOf(*viewport);
    Stretch(*viewport, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(-18.0f, 0.0f));
    // Pinned by its upper left corner, the viewport leaves all 18 units it gave up at the right,
    // where the bar stands. A centred pivot would leave 9 on either side.
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));

    Ref<RectTransform> contentRect = RectOf(*content);
    // The content sticks to the viewport's top edge and, with the pivot set at its top below,
    // grows downwards when its height changes.
    Place(*content, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 28.0f));
    contentRect->set_pivot(Vector2(0.5f, 1.0f));

    // An item 20 high in the middle of content 28 high leaves 4 free above and 4 below.
    Stretch(*item, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.0f, 20.0f));
    FullStretch(*itemBackground);
    Place(*itemCheckmark, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(10.0f, 0.0f), Vector2(20.0f, 20.0f));
    // The left inset of 20 starts the label where the checkmark ends, as that is 20 wide and
    // centred 10 from the left.
    AnchorWithOffsets(*itemLabel, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(20.0f, 1.0f), Vector2(-10.0f, -2.0f));

    // The right inset of 25 matches the arrow, which is 20 wide and centred 15 from the right
    // edge, so it begins 25 from that edge. On a control 160 wide the label runs from 10 to 135
    // and the arrow from 135 to 155.
    StretchWithOffsets(*label, Vector2(10.0f, 6.0f), Vector2(-25.0f, -7.0f));
    Place(*arrow, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(-15.0f, 0.0f), Vector2(20.0f, 20.0f));

    // Turning off the template hides the viewport, the sample item and the bar below it as well,
    // while the dropdown itself stays active.
    templateObject->SetActive(false);
    return root;
}

Ref<GameObject> DefaultControls::CreateScrollView(Resources resources)
{
    const DefaultControlsStatics& statics = ControlStatics();
    Ref<GameObject> root = CreateUIElementRoot(Name("Scroll View").Get(), Vector2(200.0f, 200.0f));
    Ref<GameObject> viewport = CreateUIObject(Name("View").Get(), root.Get());
    Ref<GameObject> content = CreateUIObject(Name("Content").Get(), viewport.Get());

    // Both bars come from CreateScrollbar under the same name, so they are renamed to tell them
    // apart.
    Ref<GameObject> horizontalObject = CreateScrollbar(resources);
    horizontalObject->set_name(Name("Horizontal Bar").Get());
    SetParentAndAlign(horizontalObject.Get(), root.Get());
    Ref<RectTransform> horizontalRect = RectOf(*horizontalObject);
    // Lays the bar along the bottom edge: the anchors supply the full width, so the width delta is
    // zero, while the height of 20 it was created with is kept.
    horizontalRect->set_anchorMin(Vector2(0.0f, 0.0f));
    horizontalRect->set_anchorMax(Vector2(1.0f, 0.0f));
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));

    Ref<GameObject> verticalObject = CreateScrollbar(resources);
    verticalObject->set_name(Name("Vertical Bar").Get());
    SetParentAndAlign(verticalObject.Get(), root.Get());
    Ref<Scrollbar> vertical = MakeVerticalBar(*verticalObject);

    FullStretch(*viewport);
    RectOf(*viewport)->set_pivot(Vector2(0.0f, 1.0f));
    Ref<RectTransform> contentRect = RectOf(*content);
    // As wide as the viewport but 300 high in a view of 200, so a new scroll view has something to
    // scroll vertically from the start.
    Stretch(*content, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 300.0f));
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    AddImage(*root, resources.background.Get(), true, statics.s_PanelColor);
    Ref<ScrollRect> scrollRect = root->AddComponent<ScrollRect>();
    scrollRect->set_content(contentRect.Get());
    scrollRect->set_viewport(RectOf(*viewport).Get());
    // Fetched from its object because the component was not kept above; the vertical one was
    // returned by MakeVerticalBar.
    scrollRect->set_horizontalScrollbar(horizontalObject->GetComponent<Scrollbar>().Get());
    scrollRect->set_verticalScrollbar(vertical.Get());
    scrollRect->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_horizontalScrollbarSpacing(-3.0f);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);

    AddViewportMask(*viewport, resources.mask.Get());
    return root;
}

// Registers the shared values as private static fields, the five building helpers as private
// static methods and the creators as public ones. Parameter names are listed in the order of the
// C++ parameters, so a changed signature needs its line changed too.
void DefaultControls::Describe(managed::ClassBuilder<DefaultControls>& d)
{
    using namespace managed;
    constexpr uint32_t kPublicStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    // Abstract and sealed together is how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    d.Name(kUINamespace, "DefaultControls", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    // The member pointers lead into DefaultControlsStatics, since that is the object where the
    // values are stored.
    d.StaticField("s_ThickElementSize", &DefaultControlsStatics::s_ThickElementSize, kFieldPrivate);
    d.StaticField("s_ThinElementSize", &DefaultControlsStatics::s_ThinElementSize, kFieldPrivate);
    d.StaticField("s_ImageElementSize", &DefaultControlsStatics::s_ImageElementSize, kFieldPrivate);
    d.StaticField("s_DefaultSelectableColor", &DefaultControlsStatics::s_DefaultSelectableColor, kFieldPrivate);
    d.StaticField("s_PanelColor", &DefaultControlsStatics::s_PanelColor, kFieldPrivate);
    d.StaticField("s_TextColor", &DefaultControlsStatics::s_TextColor, kFieldPrivate);
    d.Method<&DefaultControls::CreateUIElementRoot>("CreateUIElementRoot", kPrivateStatic).Params({"name", "size"});
    d.Method<&DefaultControls::CreateUIObject>("CreateUIObject", kPrivateStatic).Params({"name", "parent"});
    d.Method<&DefaultControls::SetDefaultTextValues>("SetDefaultTextValues", kPrivateStatic).Params({"lbl"});
    d.Method<&DefaultControls::SetParentAndAlign>("SetParentAndAlign", kPrivateStatic).Params({"child", "parent"});
    d.Method<&DefaultControls::SetLayerRecursively>("SetLayerRecursively", kPrivateStatic).Params({"go", "layer"});
    d.Method<&DefaultControls::CreatePanel>("CreatePanel", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateButton>("CreateButton", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateText>("CreateText", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateImage>("CreateImage", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateRawImage>("CreateRawImage", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateSlider>("CreateSlider", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateScrollbar>("CreateScrollbar", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateToggle>("CreateToggle", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateInputField>("CreateInputField", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateDropdown>("CreateDropdown", kPublicStatic).Params({"resources"});
    d.Method<&DefaultControls::CreateScrollView>("CreateScrollView", kPublicStatic).Params({"resources"});
}
MANAGED_CLASS_DEFINE(DefaultControls)

void DefaultControlsStatics::Describe(managed::ClassBuilder<DefaultControlsStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "DefaultControls/Statics", kUIAssembly);
    // These are the same six fields that DefaultControls lists as its static fields. A new shared
    // value needs an entry in both lists and a starting value in Initialize.
    d.Field("s_ThickElementSize", &DefaultControlsStatics::s_ThickElementSize, kFieldPrivate | kFieldStatic);
    d.Field("s_ThinElementSize", &DefaultControlsStatics::s_ThinElementSize, kFieldPrivate | kFieldStatic);
    d.Field("s_ImageElementSize", &DefaultControlsStatics::s_ImageElementSize, kFieldPrivate | kFieldStatic);
    d.Field("s_DefaultSelectableColor", &DefaultControlsStatics::s_DefaultSelectableColor, kFieldPrivate | kFieldStatic);
    d.Field("s_PanelColor", &DefaultControlsStatics::s_PanelColor, kFieldPrivate | kFieldStatic);
    d.Field("s_TextColor", &DefaultControlsStatics::s_TextColor, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(DefaultControlsStatics)

void DefaultControlsStatics::Initialize()
{
    // Width and height of the roots: the thick size serves controls that carry text and also the
    // panel, the thin size the slider and scrollbar, the square one the two image controls.
    s_ThickElementSize = Vector2(160.0f, 30.0f);
    s_ThinElementSize = Vector2(160.0f, 20.0f);
    s_ImageElementSize = Vector2(100.0f, 100.0f);
    s_DefaultSelectableColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // White at about 39 percent opacity, so what lies behind a panel or a scroll view shows
    // through.
    s_PanelColor = Color(1.0f, 1.0f, 1.0f, 0.392f);
    // Colour channels run from 0 to 1, so 50 of 255 becomes about 0.196, a dark grey. The division
    // is done in floating point; with integers it would give 0.
    s_TextColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
}
} // namespace VeltoEngine::UI
