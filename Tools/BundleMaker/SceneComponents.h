#pragma once

#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tools/BundleMaker/DataFolderDescription.h"

// The C++ configuration of the pieces the app's scenes are built of: physics
// colliders, canvases and user-interface objects, the UI toolkit's graphics,
// texts and buttons (with their stored listeners), text meshes and the event
// system. Each is an ordinary component description: engine classes take
// their field values through their JSON-read entries, the toolkit's script
// components through the managed JSON read, so the engine's own writers
// store them and its readers load them.

// Colliders, sized and centred in the object's local space; trigger
// colliders report overlaps only.
ComponentDescription MakeBoxColliderDescription(const Vector3f& size, const Vector3f& centre = Vector3f::zero, bool trigger = false);
// A 2D box collider of the size at the offset.
ComponentDescription MakeBoxCollider2DDescription(const Vector2f& size, const Vector2f& offset = Vector2f::zero, bool trigger = false);
ComponentDescription MakeSphereColliderDescription(float radius, const Vector3f& centre = Vector3f::zero, bool trigger = false);
// Direction 0, 1 or 2: the capsule's axis is the object's x, y or z.
ComponentDescription MakeCapsuleColliderDescription(float radius, float height, int direction, const Vector3f& centre = Vector3f::zero,
                                                    bool trigger = false);

// The app's canvases lay their screens out in one reference space of
// 1024 x 768 points (the space of the guided tours' pointer positions),
// scaled to the screen's height: a canvas is always 768 points high and as
// wide as the screen's shape makes it (1024 on a 4:3 screen, 1365 on 16:9),
// so that controls anchored at its edges stay on any landscape screen.
inline const Vector2f kAppCanvasReference(1024.0f, 768.0f);
inline constexpr float kAppCanvasMatch = 1.0f;
// Screen points per canvas point of an app canvas on a screen of that size
// (points or pixels alike).
float AppCanvasScale(const Vector2f& screen);

// A canvas: render mode 0 draws over the screen, 1 in front of a camera (the
// camera's object path) at the plane distance. Its scaler scales the canvas
// with the screen size from the reference resolution, matched between
// width (0) and height (1); by default the app's.
struct CanvasSettings
{
    int renderMode = 0;
    int sortingOrder = 0;
    std::string camera = {};
    float planeDistance = 100.0f;
    Vector2f referenceResolution = kAppCanvasReference;
    float matchWidthOrHeight = kAppCanvasMatch;
};

// An object on the "UI" layer with a RectTransform, a Canvas, the toolkit's
// CanvasScaler and its GraphicRaycaster (touches reach the canvas's
// graphics through it).
GameObjectDescription MakeCanvasObjectDescription(const std::string& name, const CanvasSettings& settings);
// An object on the "UI" layer with a RectTransform of the layout; add a
// graphic, a text or a button to it.
GameObjectDescription MakeUIObjectDescription(const std::string& name, const RectTransformDescription& layout);

// A CanvasRenderer and the toolkit's Image (of the sprite asset, or plain
// colour without one) or RawImage (of the texture asset, or the white
// texture without one). A graphic that is no raycast target lets touches
// through.
void AddImage(GameObjectDescription& object, const ColorRGBAf& colour, const std::string& sprite = {}, bool raycastTarget = true);
void AddRawImage(GameObjectDescription& object, const ColorRGBAf& colour, const std::string& texture = {}, bool raycastTarget = true);

// A CanvasRenderer and the toolkit's Text of the font asset. Alignment is
// the text anchor 0 to 8 (upper left, upper centre, ... lower right).
struct TextSettings
{
    std::string text;
    int fontSize = 14;
    int alignment = 4;
    ColorRGBAf colour = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    std::string font = "Arial.ttf";
    bool raycastTarget = false;
};
void AddText(GameObjectDescription& object, const TextSettings& settings);

// One stored listener of a button's click, in the engine's persistent-call
// form: the target is a component (an engine class or a script's class, as
// FindDescribedComponent names it) on the object at the path, the method one
// its class describes, called with no argument or with the one argument of
// its mode.
struct PersistentListenerDescription
{
    enum class Argument
    {
        kNone = 1,
        // The game object at objectPath.
        kObject = 2,
        kInt = 3,
        kFloat = 4,
        kString = 5,
        kBool = 6,
    };

    std::string targetObject;
    std::string targetComponent;
    std::string method;
    Argument argument = Argument::kNone;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue = {};
    bool boolValue = false;
    std::string objectPath = {};
};

// The toolkit's Button: a tap calls its listeners in order. Its target
// graphic (tinted as it is pressed) is the Image on the object at the path,
// none when the path is empty.
void AddButton(GameObjectDescription& object, const std::vector<PersistentListenerDescription>& listeners,
               const std::string& targetGraphic = {});

// An object with the toolkit's EventSystem and its StandaloneInputModule,
// which turns touches and the mouse into the events of the scene's canvases.
GameObjectDescription MakeEventSystemObjectDescription(const std::string& name);

// A TextMesh of the font asset and the MeshRenderer that draws it with the
// font's material. Anchor and alignment are the engine's (anchor 0 to 8 as
// for texts; alignment 0 left, 1 centre, 2 right); a font size of 0 is the
// font's own.
struct TextMeshSettings
{
    std::string text;
    float characterSize = 0.1f;
    int fontSize = 0;
    int anchor = 4;
    int alignment = 1;
    ColorRGBAf colour = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    std::string font = "Arial.ttf";
};
void AddTextMesh(GameObjectDescription& object, const TextMeshSettings& settings);
