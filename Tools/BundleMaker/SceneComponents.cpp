/*
 * Builds descriptions of scene objects and components, with each component's field values written
 * as a JSON text. Small helpers in the unnamed namespace turn numbers, strings, vectors, colours
 * and references into JSON pieces, and the public functions join these into one object per
 * component. Engine and Script wrap the result for an engine class or a script class. The Make
 * functions return a new description, while the Add functions append to the object they are given,
 * so the order of calls is the order of its components. Assets and other objects are referred to
 * by name or path and are not looked up here.
 */
#include "Tools/BundleMaker/SceneComponents.h"

#include <cmath>
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "App/Shared/ContentNames.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"

namespace
{
// The toolkit's script classes.
constexpr const char* kImageScript = "VeltoEngine.UI.Image";
constexpr const char* kRawImageScript = "VeltoEngine.UI.RawImage";
constexpr const char* kTextScript = "VeltoEngine.UI.Text";
constexpr const char* kButtonScript = "VeltoEngine.UI.Button";
constexpr const char* kCanvasScalerScript = "VeltoEngine.UI.CanvasScaler";
constexpr const char* kGraphicRaycasterScript = "VeltoEngine.UI.GraphicRaycaster";
constexpr const char* kEventSystemScript = "VeltoEngine.UIEvents.EventSystem";
constexpr const char* kInputModuleScript = "VeltoEngine.UIEvents.StandaloneInputModule";
// The scaler's mode that scales the canvas with the screen's size.
constexpr int kScaleWithScreenSize = 1;
// A stored listener that is called in the player.
constexpr int kListenerEnabledAtRuntime = 2;

// Shortest text that reads back as the same float; the same text every
// making.
std::string Number(float value)
{
    char text[32];
    // Nine significant digits are enough to bring back any float exactly: 0.1f is written as
    // 0.100000001 and 1.0f as 1. The value must be finite, since JSON has no form for infinity or
    // NaN.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string Text(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The writer adds the surrounding quotes and escapes quotes, backslashes and line breaks, so
    // callers must not quote the result again. Passing the length keeps a zero character inside
    // the text from ending it early.
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string Flag(bool value)
{
    return value ? "true" : "false";
}

// The keys are the vector's field names. The Vector2f overload below leaves out z, so the
// argument's type decides the form that is written.
std::string Vector(const Vector3f& value)
{
    return "{\"x\": " + Number(value.x) + ", \"y\": " + Number(value.y) + ", \"z\": " + Number(value.z) + "}";
}

std::string Vector(const Vector2f& value)
{
    return "{\"x\": " + Number(value.x) + ", \"y\": " + Number(value.y) + "}";
}

std::string Colour(const ColorRGBAf& colour)
{
    return "{\"r\": " + Number(colour.r) + ", \"g\": " + Number(colour.g) + ", \"b\": " + Number(colour.b) +
           ", \"a\": " + Number(colour.a) + "}";
}

std::string AssetReference(const std::string& name)
{
    return "{\"asset\": " + Text(name) + "}";
}

// Names a component by its object's path and its class. The class may be an engine one such as
// "Camera" or a full script name such as kImageScript.
std::string ComponentReference(const std::string& path, const std::string& className)
{
    return "{\"gameObject\": " + Text(path) + ", \"component\": " + Text(className) + "}";
}

// For an engine class: the class name is set and no script is named. Without fields the JSON text
// stays empty, as for a CanvasRenderer.
ComponentDescription Engine(const char* className, std::string fields = {})
{
    return ComponentDescription{className, nullptr, std::move(fields)};
}

// The counterpart of Engine: the class name stays empty and the script's full name goes in the
// last member.
ComponentDescription Script(const char* script, std::string fields = {})
{
    return ComponentDescription{"", nullptr, std::move(fields), script};
}

// Finds the layer's number by its name in the shared content list, so that a renumbering there
// carries over to here. A list without the name gives layer 0.
int UILayer()
{
    for (const ContentNames::NumberedName& layer : ContentNames::kLayers)
        if (std::string(layer.name) == ContentNames::kUILayer)
            return layer.number;
    return 0;
}

// Writes one listener record. The values for int, float, string and bool are written whatever the
// mode is, and the mode tells which one counts: kInt with 3 gives "m_ListenerMode": 3 and
// "m_IntValue": 3 beside the defaults of the rest.
std::string ListenerFields(const PersistentListenerDescription& listener)
{
    const bool object = listener.argument == PersistentListenerDescription::Argument::kObject;
    // Only the object mode writes a reference and its type name. The other modes leave the
    // reference out and store an empty type name, so a leftover objectPath has no effect.
    const std::string objectValue =
        object ? "\"m_ObjectValue\": {\"gameObject\": " + Text(listener.objectPath) + "}, \"m_ObjectValueTypeName\": " +
                     Text("VeltoEngine.GameObject, VeltoEngine.CoreModule")
               : std::string("\"m_ObjectValueTypeName\": \"\"");
    const std::string arguments = "{" + objectValue + ", \"m_IntValue\": " + std::to_string(listener.intValue) +
                                  ", \"m_FloatValue\": " + Number(listener.floatValue) +
                                  ", \"m_StringValue\": " + Text(listener.stringValue) + ", \"m_BoolValue\": " + Flag(listener.boolValue) +
                                  "}";
    // The mode is the enum's own number, so the values of PersistentListenerDescription::Argument
    // are part of the stored data and must not be renumbered.
    return "{\"m_TargetObject\": " + ComponentReference(listener.targetObject, listener.targetComponent) +
           ", \"m_TargetMethod\": " + Text(listener.method) +
           ", \"m_ListenerMode\": " + std::to_string(static_cast<int>(listener.argument)) + ", \"m_ListenerArguments\": " + arguments +
           ", \"m_ListenerState\": " + std::to_string(kListenerEnabledAtRuntime) + "}";
}
} // namespace

ComponentDescription MakeBoxColliderDescription(const Vector3f& size, const Vector3f& centre, bool trigger)
{
    return Engine("BoxCollider",
                  "{\"m_Size\": " + Vector(size) + ", \"m_Center\": " + Vector(centre) + ", \"m_IsTrigger\": " + Flag(trigger) + "}");
}

ComponentDescription MakeBoxCollider2DDescription(const Vector2f& size, const Vector2f& offset, bool trigger)
{
    return Engine("BoxCollider2D",
                  "{\"m_Size\": " + Vector(size) + ", \"m_Offset\": " + Vector(offset) + ", \"m_IsTrigger\": " + Flag(trigger) + "}");
}

ComponentDescription MakeSphereColliderDescription(float radius, const Vector3f& centre, bool trigger)
{
    return Engine("SphereCollider",
                  "{\"m_Radius\": " + Number(radius) + ", \"m_Center\": " + Vector(centre) + ", \"m_IsTrigger\": " + Flag(trigger) + "}");
}

ComponentDescription MakeCapsuleColliderDescription(float radius, float height, int direction, const Vector3f& centre, bool trigger)
{
    // The direction is written as given, without a range check; callers must keep it to 0, 1 or 2.
    return Engine("CapsuleCollider", "{\"m_Radius\": " + Number(radius) + ", \"m_Height\": " + Number(height) +
                                         ", \"m_Direction\": " + std::to_string(direction) + ", \"m_Center\": " + Vector(centre) +
                                         ", \"m_IsTrigger\": " + Flag(trigger) + "}");
}

// The common start of user-interface objects, canvases included. It adds no components, so the
// caller appends them in the order it needs.
GameObjectDescription MakeUIObjectDescription(const std::string& name, const RectTransformDescription& layout)
{
    GameObjectDescription object;
    object.name = name;
    object.tag = ContentNames::kUntaggedTag;
    object.layer = UILayer();
    object.rectTransform = layout;
    return object;
}

float AppCanvasScale(const Vector2f& screen)
{
    // The scaler's match between width and height, in powers of two.
    const float width = std::log2(screen.x / kAppCanvasReference.x);
    // Both sides of the screen must be above zero. Even with a match of 1 the width's logarithm
    // enters the sum below, and a width of 0 would turn the result into NaN.
    const float height = std::log2(screen.y / kAppCanvasReference.y);
    // Blends the two logarithms, so a match of 0.5 would give the geometric mean of both ratios.
    // With the match of 1 only the height counts: 1920 x 1080 gives 1080 / 768 = 1.40625, which
    // makes the canvas 1920 / 1.40625 = 1365 points wide.
    return std::exp2(width + (height - width) * kAppCanvasMatch);
}

GameObjectDescription MakeCanvasObjectDescription(const std::string& name, const CanvasSettings& settings)
{
    GameObjectDescription canvas = MakeUIObjectDescription(name, RectTransformDescription{});
    // The closing brace is left off until the component is added, so that the optional camera can
    // still be appended. AddImage, AddRawImage and AddButton build their fields the same way.
    std::string fields = "{\"m_RenderMode\": " + std::to_string(settings.renderMode) +
                         ", \"m_SortingOrder\": " + std::to_string(settings.sortingOrder) +
                         ", \"m_PlaneDistance\": " + Number(settings.planeDistance);
    // An empty path leaves the member out altogether instead of writing a reference to an object
    // with no name.
    if (!settings.camera.empty())
        fields += ", \"m_Camera\": " + ComponentReference(settings.camera, "Camera");
    canvas.components.push_back(Engine("Canvas", fields + "}"));
    canvas.components.push_back(Script(kCanvasScalerScript, "{\"m_UiScaleMode\": " + std::to_string(kScaleWithScreenSize) +
                                                                ", \"m_ReferenceResolution\": " + Vector(settings.referenceResolution) +
                                                                ", \"m_MatchWidthOrHeight\": " + Number(settings.matchWidthOrHeight) +
                                                                "}"));
    canvas.components.push_back(Script(kGraphicRaycasterScript));
    return canvas;
}

// Appends the CanvasRenderer ahead of the graphic it serves. Each call adds a renderer of its own,
// as AddRawImage and AddText do, so give an object one graphic and put further ones on child
// objects.
void AddImage(GameObjectDescription& object, const ColorRGBAf& colour, const std::string& sprite, bool raycastTarget)
{
    std::string fields = "{\"m_Color\": " + Colour(colour) + ", \"m_RaycastTarget\": " + Flag(raycastTarget);
    if (!sprite.empty())
        fields += ", \"m_Sprite\": " + AssetReference(sprite);
    object.components.push_back(Engine("CanvasRenderer"));
    object.components.push_back(Script(kImageScript, fields + "}"));
}

void AddRawImage(GameObjectDescription& object, const ColorRGBAf& colour, const std::string& texture, bool raycastTarget)
{
    std::string fields = "{\"m_Color\": " + Colour(colour) + ", \"m_RaycastTarget\": " + Flag(raycastTarget);
    if (!texture.empty())
        fields += ", \"m_Texture\": " + AssetReference(texture);
    object.components.push_back(Engine("CanvasRenderer"));
    object.components.push_back(Script(kRawImageScript, fields + "}"));
}

void AddText(GameObjectDescription& object, const TextSettings& settings)
{
    // The font, its size and the alignment form a nested object under "m_FontData", while the text
    // and colour stay at the top level of the component.
    const std::string font = "{\"m_Font\": " + AssetReference(settings.font) + ", \"m_FontSize\": " + std::to_string(settings.fontSize) +
                             ", \"m_Alignment\": " + std::to_string(settings.alignment) + "}";
    object.components.push_back(Engine("CanvasRenderer"));
    object.components.push_back(Script(kTextScript, "{\"m_FontData\": " + font + ", \"m_Text\": " + Text(settings.text) +
                                                        ", \"m_Color\": " + Colour(settings.colour) +
                                                        ", \"m_RaycastTarget\": " + Flag(settings.raycastTarget) + "}"));
}

// Adds only the button itself, with no renderer or graphic. The object needs an AddImage call of
// its own if the button is to show and tint an image there.
void AddButton(GameObjectDescription& object, const std::vector<PersistentListenerDescription>& listeners, const std::string& targetGraphic)
{
    std::string records;
    for (const PersistentListenerDescription& listener : listeners)
        records += (records.empty() ? "" : ", ") + ListenerFields(listener);
    // The two braces after the list close "m_StoredListeners" and "m_OnClick"; the outer object
    // stays open for the target graphic. Without listeners the list is written as an empty array.
    std::string fields = "{\"m_OnClick\": {\"m_StoredListeners\": {\"m_ListenerRecords\": [" + records + "]}}";
    // The reference names the Image class, so the path must lead to an object that was given
    // AddImage; a RawImage or Text there would not match.
    if (!targetGraphic.empty())
        fields += ", \"m_TargetGraphic\": " + ComponentReference(targetGraphic, kImageScript);
    object.components.push_back(Script(kButtonScript, fields + "}"));
}

// Sets no layer and no rect transform, unlike the objects from MakeUIObjectDescription, because it
// draws nothing.
GameObjectDescription MakeEventSystemObjectDescription(const std::string& name)
{
    GameObjectDescription object;
    object.name = name;
    object.tag = ContentNames::kUntaggedTag;
    object.components.push_back(Script(kEventSystemScript));
    object.components.push_back(Script(kInputModuleScript));
    return object;
}

void AddTextMesh(GameObjectDescription& object, const TextMeshSettings& settings)
{
    // The font draws its glyphs with its own material; the renderer comes
    // first, as the text mesh requires one.
    ComponentDescription renderer = Engine("MeshRenderer");
    // The material cannot be named in JSON fields here, as it belongs to the font, so it is
    // fetched through a callback that gets the described objects. The font's name is captured by
    // value because the settings may be gone by the time it runs.
    renderer.configure = [font = settings.font](Component& component, const DescribedObjects& objects)
    {
        // The cast gives null both for a missing asset and for one that is not a font; the
        // renderer then gets one empty material slot.
        const auto* made = dynamic_cast<const TextRendering::Font*>(objects.FindAsset(font.c_str()));
        MeshRenderer& meshRenderer = static_cast<MeshRenderer&>(component);
        meshRenderer.SetMaterialCount(1);
        meshRenderer.SetMaterial(made != nullptr ? made->m_DefaultMaterial.GetInstanceID() : kInstanceIDNone, 0);
    };
    object.components.push_back(std::move(renderer));
    // The text mesh stores its colour as bytes from 0 to 255, unlike the toolkit's graphics, whose
    // Colour helper writes floats. Opaque white becomes 255 in all four channels.
    const ColorRGBA32 colour(settings.colour);
    // The JSON form of a byte colour names its channels.
    const std::string bytes = "{\"r\": " + std::to_string(colour.r) + ", \"g\": " + std::to_string(colour.g) + ", \"b\": " +
                              std::to_string(colour.b) + ", \"a\": " + std::to_string(colour.a) + "}";
    // The font named here is the same one the renderer's callback looks up. The two must agree,
    // since the glyphs are drawn with that font's material.
    object.components.push_back(Engine(
        "TextMesh", "{\"m_Text\": " + Text(settings.text) + ", \"m_CharacterSize\": " + Number(settings.characterSize) +
                        ", \"m_FontSize\": " + std::to_string(settings.fontSize) + ", \"m_Anchor\": " + std::to_string(settings.anchor) +
                        ", \"m_Alignment\": " + std::to_string(settings.alignment) + ", \"m_Font\": " + AssetReference(settings.font) +
                        ", \"m_Color\": " + bytes + "}"));
}
