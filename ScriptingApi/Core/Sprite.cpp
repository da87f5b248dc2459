/*
 * Connects the managed sprite and atlas types to the engine: sprite values are fetched through
 * named internal calls, and the Describe functions tell the runtime the names and flags under
 * which the members are known. A shorter Create form adds one default and calls the next longer
 * one, so a request ends in the full form, which checks its arguments before CreateSprite calls
 * the engine. Atlas traffic runs both ways: a request from the engine reaches the subscribers
 * together with a callback, and that callback leads back to the engine through Register. The
 * subscriber lists and the cached callback sit in one statics object that the SpriteAtlasManager
 * methods share.
 */
#include "ScriptingApi/Core/Sprite.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/EventCalls.h"
#include "ScriptingApi/Core/Generics.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;
using U2D::SpriteAtlas;
using U2D::SpriteAtlasManager;
using U2D::SpriteAtlasManagerStatics;

// A slot pairs a C++ signature with the managed name of an engine call, and the two must be
// changed together. For an instance call the first argument is the object itself, which the
// managed name does not list. Structs travel by pointer, which is why those names end in _Injected
// and show the struct with an ampersand.
InternalCallSlot<int32_t(ShellPtr)> s_SpriteGetPackingMode("VeltoEngine.Sprite::GetPackingMode()");
InternalCallSlot<int32_t(ShellPtr)> s_SpriteGetPacked("VeltoEngine.Sprite::GetPacked()");
InternalCallSlot<void(ShellPtr, Rect*)> s_SpriteGetTextureRect("VeltoEngine.Sprite::GetTextureRect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(ShellPtr, Vector4*)> s_SpriteGetInnerUVs("VeltoEngine.Sprite::GetInnerUVs_Injected(VeltoEngine.Vector4&)");
InternalCallSlot<void(ShellPtr, Vector4*)> s_SpriteGetOuterUVs("VeltoEngine.Sprite::GetOuterUVs_Injected(VeltoEngine.Vector4&)");
InternalCallSlot<void(ShellPtr, Vector4*)> s_SpriteGetPadding("VeltoEngine.Sprite::GetPadding_Injected(VeltoEngine.Vector4&)");
// This call is static, so there is no object in front: the eight C++ parameters line up one for
// one with the eight managed ones, and the first is the texture. The result arrives as a plain
// object and gets its type in CreateSprite.
InternalCallSlot<Ref<managed::Object>(ShellPtr, Rect*, Vector2*, float, uint32_t, SpriteMeshType, Vector4*, bool)> s_SpriteCreateSprite(
    "VeltoEngine.Sprite::CreateSprite_Injected(VeltoEngine.Texture2D,VeltoEngine.Rect&,VeltoEngine.Vector2&,System.Single,System.UInt32,"
    "VeltoEngine.SpriteMeshType,VeltoEngine.Vector4&,System.Boolean)");
InternalCallSlot<void(ShellPtr, Bounds*)> s_SpriteGetBounds("VeltoEngine.Sprite::get_bounds_Injected(VeltoEngine.Bounds&)");
InternalCallSlot<void(ShellPtr, Rect*)> s_SpriteGetRect("VeltoEngine.Sprite::get_rect_Injected(VeltoEngine.Rect&)");
InternalCallSlot<void(ShellPtr, Vector4*)> s_SpriteGetBorder("VeltoEngine.Sprite::get_border_Injected(VeltoEngine.Vector4&)");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_SpriteGetTexture("VeltoEngine.Sprite::get_texture()");
InternalCallSlot<float(ShellPtr)> s_SpriteGetPixelsPerUnit("VeltoEngine.Sprite::get_pixelsPerUnit()");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_SpriteGetAssociatedAlphaSplitTexture("VeltoEngine.Sprite::get_associatedAlphaSplitTexture()");
InternalCallSlot<void(ShellPtr, Vector2*)> s_SpriteGetPivot("VeltoEngine.Sprite::get_pivot_Injected(VeltoEngine.Vector2&)");
// The three array calls return an array without its element type; the matching getters supply it.
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr)> s_SpriteGetVertices("VeltoEngine.Sprite::get_vertices()");
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr)> s_SpriteGetTriangles("VeltoEngine.Sprite::get_triangles()");
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr)> s_SpriteGetUV("VeltoEngine.Sprite::get_uv()");
InternalCallSlot<bool(ShellPtr, ShellPtr)> s_SpriteAtlasCanBindTo("VeltoEngine.U2D.SpriteAtlas::CanBindTo(VeltoEngine.Sprite)");
InternalCallSlot<void(ShellPtr)> s_SpriteAtlasManagerRegister("VeltoEngine.U2D.SpriteAtlasManager::Register(VeltoEngine.U2D.SpriteAtlas)");

// Returns a reference into the shared statics object, not a copy, so a write through it is seen by
// the other SpriteAtlasManager methods.
SpriteAtlasManagerStatics& TheSpriteAtlasManagerStatics()
{
    return *managed::GetStatics<SpriteAtlasManagerStatics>();
}

// Guards the static helpers, which receive the sprite as an argument and would otherwise call a
// member on null. It relies on the raise not returning, since the next statement dereferences the
// pointer. Only the pointer is tested, not whether the engine object behind it still exists.
Sprite& SpriteOrThrow(Sprite* sprite)
{
    if (sprite == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    return *sprite;
}
} // namespace

// ---- Sprite ----

void Sprite::Describe(managed::ClassBuilder<Sprite>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kInternal = kMethodAssembly;
    d.Name("VeltoEngine", "Sprite", kCoreModuleAssembly).Flags(kTypeSealed);
    // Private in the metadata, so scripts obtain sprites through Create and not through a
    // constructor.
    d.Method<&Sprite::ConstructSprite>(".ctor", kMethodPrivate);
    d.Method<&Sprite::GetPackingMode>("GetPackingMode", kInternal);
    d.Method<&Sprite::GetPacked>("GetPacked", kInternal);
    d.Method<&Sprite::GetTextureRect>("GetTextureRect", kInternal);
    d.Method<&Sprite::GetInnerUVs>("GetInnerUVs", kInternal);
    d.Method<&Sprite::GetOuterUVs>("GetOuterUVs", kInternal);
    d.Method<&Sprite::GetPadding>("GetPadding", kInternal);
    d.Method<&Sprite::CreateSprite>("CreateSprite", kMethodPrivate | kMethodStatic)
        .Params({"texture", "rect", "pivot", "pixelsPerUnit", "extrude", "meshType", "border", "generateFallbackPhysicsShape"});
    d.Property<&Sprite::get_bounds>("bounds");
    d.Property<&Sprite::get_rect>("rect");
    d.Property<&Sprite::get_border>("border");
    d.Property<&Sprite::get_texture>("texture");
    d.Property<&Sprite::get_pixelsPerUnit>("pixelsPerUnit");
    d.Property<&Sprite::get_associatedAlphaSplitTexture>("associatedAlphaSplitTexture");
    d.Property<&Sprite::get_pivot>("pivot");
    d.Property<&Sprite::get_packed>("packed");
    d.Property<&Sprite::get_packingMode>("packingMode");
    d.Property<&Sprite::get_textureRect>("textureRect");
    d.Property<&Sprite::get_vertices>("vertices");
    d.Property<&Sprite::get_triangles>("triangles");
    d.Property<&Sprite::get_uv>("uv");
    // The overloads share one managed name, so the written-out signature picks the C++ function.
    // The list of parameter names must have as many entries as that signature has parameters:
    // eight here, then one fewer for each shorter form down to three.
    d.Method<Ref<Sprite>(Texture2D*, Rect, Vector2, float, uint32_t, SpriteMeshType, Vector4, bool), &Sprite::Create>("Create", kStatic)
        .Params({"texture", "rect", "pivot", "pixelsPerUnit", "extrude", "meshType", "border", "generateFallbackPhysicsShape"});
    d.Method<Ref<Sprite>(Texture2D*, Rect, Vector2, float, uint32_t, SpriteMeshType, Vector4), &Sprite::Create>("Create", kStatic)
        .Params({"texture", "rect", "pivot", "pixelsPerUnit", "extrude", "meshType", "border"});
    d.Method<Ref<Sprite>(Texture2D*, Rect, Vector2, float, uint32_t, SpriteMeshType), &Sprite::Create>("Create", kStatic)
        .Params({"texture", "rect", "pivot", "pixelsPerUnit", "extrude", "meshType"});
    d.Method<Ref<Sprite>(Texture2D*, Rect, Vector2, float, uint32_t), &Sprite::Create>("Create", kStatic)
        .Params({"texture", "rect", "pivot", "pixelsPerUnit", "extrude"});
    d.Method<Ref<Sprite>(Texture2D*, Rect, Vector2, float), &Sprite::Create>("Create", kStatic)
        .Params({"texture", "rect", "pivot", "pixelsPerUnit"});
    d.Method<Ref<Sprite>(Texture2D*, Rect, Vector2), &Sprite::Create>("Create", kStatic).Params({"texture", "rect", "pivot"});
}
MANAGED_CLASS_DEFINE(Sprite)

Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType,
                           Vector4 border, bool generateFallbackPhysicsShape)
{
    // The engine-object test also counts a destroyed texture as none, which a plain pointer test
    // would miss. It has to come first because the size getters below use the texture. The caller
    // gets null here, not an exception.
    if (!Object::op_Implicit(texture))
        return nullptr;
    const int32_t width = texture->get_width();
    const int32_t height = texture->get_height();
    // The far edges may touch the texture border but not pass it. On a 64x64 texture, x 32 with
    // width 32 gives an xMax of 64 and is accepted, while width 33 gives 65 and raises. The
    // integer sizes are converted so that the comparison is made in floats.
    if (rect.get_xMax() > static_cast<float>(width) || rect.get_yMax() > static_cast<float>(height))
    {
        // Placeholders 0 to 3 take the rectangle and 4 and 5 the texture size. The text is
        // formatted as a managed string first and converted to UTF-8 afterwards, because the raise
        // takes a C string.
        const Ref<managed::String> message =
            managed::Strings::Format(managed::String::Create("Could not create sprite ({0}, {1}, {2}, {3}) from a {4}x{5} texture.").Get(),
                                     rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height(), width, height);
        managed::RaiseArgumentException(managed::String::ToUTF8(message.Get()).c_str());
    }
    // Tested after the rectangle, so a call with both mistakes reports the rectangle. Zero is
    // refused along with negative values.
    if (pixelsPerUnit <= 0.0f)
        managed::RaiseArgumentException("pixelsPerUnit must be set to a positive non-zero value.");
    return CreateSprite(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border, generateFallbackPhysicsShape);
}

Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType,
                           Vector4 border)
{
    // The last default on the way down; the call goes to the full form, where the checks are made
    // once for all the overloads.
    return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border, false);
}

Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType)
{
    return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
}

Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude)
{
    return Create(texture, rect, pivot, pixelsPerUnit, extrude, SpriteMeshType::Tight);
}

Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
{
    return Create(texture, rect, pivot, pixelsPerUnit, 0u);
}

Ref<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot)
{
    // The shortest form passes through all the longer ones: 100 is added here, then extrude 0,
    // Tight, a zero border and finally false. Changing a default in one form therefore also
    // changes the result of the forms shorter than it.
    return Create(texture, rect, pivot, 100.0f);
}

// Makes the engine call without checks of its own, so it should be reached through the full Create
// form, which has already tested the texture, the rectangle and the scale. The rectangle, pivot
// and border are by-value parameters: the pointers refer to copies in this call, stay valid only
// while it runs, and leave the caller's values untouched.
Ref<Sprite> Sprite::CreateSprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType,
                                 Vector4 border, bool generateFallbackPhysicsShape)
{
    return ResultCast<Sprite>(s_SpriteCreateSprite(texture, &rect, &pivot, pixelsPerUnit, extrude, meshType, &border, generateFallbackPhysicsShape));
}

int32_t Sprite::GetPackingMode()
{
    return s_SpriteGetPackingMode(this);
}

// Hands back the engine's raw number; get_packed turns it into a truth value.
int32_t Sprite::GetPacked()
{
    return s_SpriteGetPacked(this);
}

Rect Sprite::GetTextureRect()
{
    // The engine writes its answer through the pointer. Starting from zero means the result has a
    // defined value whatever the call writes, and the other getters that return a struct follow
    // the same pattern.
    Rect result = Rect::get_zero();
    s_SpriteGetTextureRect(this, &result);
    return result;
}

Vector4 Sprite::GetInnerUVs()
{
    Vector4 result(0.0f, 0.0f, 0.0f, 0.0f);
    s_SpriteGetInnerUVs(this, &result);
    return result;
}

Vector4 Sprite::GetOuterUVs()
{
    Vector4 result(0.0f, 0.0f, 0.0f, 0.0f);
    s_SpriteGetOuterUVs(this, &result);
    return result;
}

Vector4 Sprite::GetPadding()
{
    Vector4 result(0.0f, 0.0f, 0.0f, 0.0f);
    s_SpriteGetPadding(this, &result);
    return result;
}

Bounds Sprite::get_bounds()
{
    Bounds result(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    s_SpriteGetBounds(this, &result);
    return result;
}

Rect Sprite::get_rect()
{
    Rect result = Rect::get_zero();
    s_SpriteGetRect(this, &result);
    return result;
}

Vector4 Sprite::get_border()
{
    Vector4 result(0.0f, 0.0f, 0.0f, 0.0f);
    s_SpriteGetBorder(this, &result);
    return result;
}

Ref<Texture2D> Sprite::get_texture()
{
    // The slot is declared with a plain object as its result, so the cast restores the texture
    // type that callers expect.
    return ResultCast<Texture2D>(s_SpriteGetTexture(this));
}

float Sprite::get_pixelsPerUnit()
{
    return s_SpriteGetPixelsPerUnit(this);
}

Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    return ResultCast<Texture2D>(s_SpriteGetAssociatedAlphaSplitTexture(this));
}

Vector2 Sprite::get_pivot()
{
    Vector2 result(0.0f, 0.0f);
    s_SpriteGetPivot(this, &result);
    return result;
}

bool Sprite::get_packed()
{
    // Only the exact value 1 counts as packed; any other number the engine returns reads as false.
    return GetPacked() == 1;
}

int32_t Sprite::get_packingMode()
{
    return GetPackingMode();
}

Rect Sprite::get_textureRect()
{
    // A packed sprite shows its rectangle only in mode 1. Packed 1 with mode 0 gives the zero
    // rectangle, packed 1 with mode 1 asks the engine, and packed 0 asks the engine whatever the
    // mode. The mode is queried only when the sprite is packed. GetTextureRect skips this test and
    // returns the engine's values as they are.
    if (get_packed() && get_packingMode() != 1)
        return Rect::get_zero();
    return GetTextureRect();
}

Ref<managed::Array<Vector2>> Sprite::get_vertices()
{
    // The cast gives the untyped array its element type, so the type named here has to agree with
    // what the engine call returns.
    return managed::Cast<managed::Array<Vector2>>(s_SpriteGetVertices(this).GetObject());
}

Ref<managed::Array<uint16_t>> Sprite::get_triangles()
{
    // The indices are 16 bits wide, so a triangle can refer to vertices 0 to 65535.
    return managed::Cast<managed::Array<uint16_t>>(s_SpriteGetTriangles(this).GetObject());
}

Ref<managed::Array<Vector2>> Sprite::get_uv()
{
    return managed::Cast<managed::Array<Vector2>>(s_SpriteGetUV(this).GetObject());
}

// ---- SpriteDataUtility ----

void SpriteDataUtility::Describe(managed::ClassBuilder<SpriteDataUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together are how the metadata marks a static class: it can be neither
    // created nor derived from.
    d.Name("VeltoEngine", "SpriteDataUtility", kCoreModuleAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&SpriteDataUtility::GetInnerUV>("GetInnerUV", kStatic).Params({"sprite"});
    d.Method<&SpriteDataUtility::GetOuterUV>("GetOuterUV", kStatic).Params({"sprite"});
    d.Method<&SpriteDataUtility::GetPadding>("GetPadding", kStatic).Params({"sprite"});
    d.Method<&SpriteDataUtility::GetMinSize>("GetMinSize", kStatic).Params({"sprite"});
}
MANAGED_CLASS_DEFINE(SpriteDataUtility)

Vector4 SpriteDataUtility::GetInnerUV(Sprite* sprite)
{
    // The null check turns a missing sprite into a managed exception; after it the value is the
    // one the sprite's own getter returns. The next two helpers work the same way.
    return SpriteOrThrow(sprite).GetInnerUVs();
}

Vector4 SpriteDataUtility::GetOuterUV(Sprite* sprite)
{
    return SpriteOrThrow(sprite).GetOuterUVs();
}

Vector4 SpriteDataUtility::GetPadding(Sprite* sprite)
{
    return SpriteOrThrow(sprite).GetPadding();
}

Vector2 SpriteDataUtility::GetMinSize(Sprite* sprite)
{
    // Built from the border, not from the padding. The components are left, bottom, right and top,
    // so opposite sides are x with z and y with w: a border of (4, 2, 6, 3) gives a minimum size
    // of (10, 5).
    const Vector4 border = SpriteOrThrow(sprite).get_border();
    return Vector2(border.x + border.z, border.y + border.w);
}

namespace U2D
{
// ---- SpriteAtlas ----

void SpriteAtlas::Describe(managed::ClassBuilder<SpriteAtlas>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.U2D", "SpriteAtlas", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&SpriteAtlas::CanBindTo>("CanBindTo").Params({"sprite"});
}
MANAGED_CLASS_DEFINE(SpriteAtlas)

bool SpriteAtlas::CanBindTo(Sprite* sprite)
{
    // The sprite is passed on untested, so the answer for a null or destroyed one is decided on
    // the engine side of the call.
    return s_SpriteAtlasCanBindTo(this, sprite);
}

// ---- SpriteAtlasManager ----

void SpriteAtlasManager::Describe(managed::ClassBuilder<SpriteAtlasManager>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine.U2D", "SpriteAtlasManager", kCoreModuleAssembly).Flags(kTypeAbstract | kTypeSealed);
    // The fields appear under SpriteAtlasManager for managed code, while their storage is in
    // SpriteAtlasManagerStatics. The same names are given again in the description of that class
    // below, so a renamed or added field needs both places changed.
    d.StaticField("onAtlasRequested", &SpriteAtlasManagerStatics::onAtlasRequested, kFieldPrivate);
    d.StaticField("onAtlasRegistered", &SpriteAtlasManagerStatics::onAtlasRegistered, kFieldPrivate);
    d.StaticField("registerCallback", &SpriteAtlasManagerStatics::registerCallback, kFieldPrivate);
    d.Method<&SpriteAtlasManager::add_onAtlasRequested>("add_onAtlasRequested", kStatic).Params({"value"});
    d.Method<&SpriteAtlasManager::remove_onAtlasRequested>("remove_onAtlasRequested", kStatic).Params({"value"});
    d.Method<&SpriteAtlasManager::add_onAtlasRegistered>("add_onAtlasRegistered", kStatic).Params({"value"});
    d.Method<&SpriteAtlasManager::remove_onAtlasRegistered>("remove_onAtlasRegistered", kStatic).Params({"value"});
    // This method and PostRegisteredAtlas are private to scripts but called by the engine by name,
    // so the strings must stay as they are even though little in the C++ code refers to them.
    d.Method<&SpriteAtlasManager::RequestAtlas>("RequestAtlas", kPrivateStatic).Params({"tag"});
    d.Method<&SpriteAtlasManager::PostRegisteredAtlas>("PostRegisteredAtlas", kPrivateStatic).Params({"spriteAtlas"});
    d.Method<&SpriteAtlasManager::Register>("Register", kMethodAssembly | kMethodStatic).Params({"spriteAtlas"});
}
MANAGED_CLASS_DEFINE(SpriteAtlasManager)

void SpriteAtlasManagerStatics::Describe(managed::ClassBuilder<SpriteAtlasManagerStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine.U2D", "SpriteAtlasManager/Statics", kCoreModuleAssembly);
    d.Field("onAtlasRequested", &SpriteAtlasManagerStatics::onAtlasRequested, kFlags);
    d.Field("onAtlasRegistered", &SpriteAtlasManagerStatics::onAtlasRegistered, kFlags);
    d.Field("registerCallback", &SpriteAtlasManagerStatics::registerCallback, kFlags);
}
MANAGED_CLASS_DEFINE(SpriteAtlasManagerStatics)

void SpriteAtlasManagerStatics::Initialize()
{
    // Both events start without subscribers. The cached callback is not set here because
    // RequestAtlas makes it when it is first needed.
    onAtlasRequested = nullptr;
    onAtlasRegistered = nullptr;
}

void SpriteAtlasManager::add_onAtlasRequested(AtlasRequestedHandler* value)
{
    // The field itself is handed over, not a local copy of it, because the helper has to replace
    // the shared reference in place when another thread may be changing it too. The other three
    // accessors do likewise.
    managed::CombineIntoField(TheSpriteAtlasManagerStatics().onAtlasRequested, value);
}

void SpriteAtlasManager::remove_onAtlasRequested(AtlasRequestedHandler* value)
{
    managed::RemoveFromField(TheSpriteAtlasManagerStatics().onAtlasRequested, value);
}

void SpriteAtlasManager::add_onAtlasRegistered(AtlasRegisteredHandler* value)
{
    managed::CombineIntoField(TheSpriteAtlasManagerStatics().onAtlasRegistered, value);
}

void SpriteAtlasManager::remove_onAtlasRegistered(AtlasRegisteredHandler* value)
{
    managed::RemoveFromField(TheSpriteAtlasManagerStatics().onAtlasRegistered, value);
}

bool SpriteAtlasManager::RequestAtlas(managed::String* tag)
{
    SpriteAtlasManagerStatics& statics = TheSpriteAtlasManagerStatics();
    // The subscribers are read once into a local reference, so the test and the call below use the
    // same delegate even if another thread unsubscribes in between. A handler removed just after
    // this read can therefore still be called.
    const Ref<AtlasRequestedHandler> listeners = managed::ReadField(statics.onAtlasRequested);
    if (!listeners)
        return false;
    // Made only once somebody is listening, then reused: a second request hands out the same
    // object as the first. This works because the callback holds nothing about the tag it was
    // handed out for; it receives just the atlas.
    if (!statics.registerCallback)
        statics.registerCallback = RegisterCallback::Create(&SpriteAtlasManager::RegisterThroughCallback);
    listeners->Invoke(Ref<managed::String>(tag), statics.registerCallback);
    return true;
}

void SpriteAtlasManager::PostRegisteredAtlas(SpriteAtlas* spriteAtlas)
{
    // Uses the same single read as RequestAtlas. Without subscribers the announcement is dropped
    // and nothing is kept for handlers added later.
    if (const Ref<AtlasRegisteredHandler> listeners = managed::ReadField(TheSpriteAtlasManagerStatics().onAtlasRegistered))
        listeners->Invoke(Ref<SpriteAtlas>(spriteAtlas));
}

void SpriteAtlasManager::Register(SpriteAtlas* spriteAtlas)
{
    // Both direct calls and answers through the callback end here, and the pointer goes to the
    // engine untested.
    s_SpriteAtlasManagerRegister(spriteAtlas);
}

// Adapts Register to the delegate, whose argument is a managed reference while Register takes a
// bare pointer. The parameter holds the atlas for the length of the call.
void SpriteAtlasManager::RegisterThroughCallback(Ref<SpriteAtlas> spriteAtlas)
{
    Register(spriteAtlas.Get());
}
} // namespace U2D
} // namespace VeltoEngine

// Written outside the VeltoEngine namespace because ClassOf belongs to managed, and C++ wants a
// member of its specialisation defined in a namespace that encloses it.
void managed::ClassOf<VeltoEngine::SpriteMeshType>::Describe(ClassBuilder<VeltoEngine::SpriteMeshType>& d)
{
    d.Name("VeltoEngine", "SpriteMeshType", VeltoEngine::kCoreModuleAssembly).Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::SpriteMeshType)

namespace VeltoEngine::Experimental::U2D
{
void SpriteBone::Describe(managed::ClassBuilder<SpriteBone>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Experimental.U2D", "SpriteBone", kCoreModuleAssembly);
    // The fields are private to scripts, and the SerializeField mark is what lets the engine's
    // serialiser take them in all the same. The strings are the names the runtime knows them by.
    d.Field("m_Name", &SpriteBone::m_Name, kFieldPrivate).SerializeField();
    d.Field("m_Position", &SpriteBone::m_Position, kFieldPrivate).SerializeField();
    d.Field("m_Rotation", &SpriteBone::m_Rotation, kFieldPrivate).SerializeField();
    d.Field("m_Length", &SpriteBone::m_Length, kFieldPrivate).SerializeField();
    d.Field("m_ParentId", &SpriteBone::m_ParentId, kFieldPrivate).SerializeField();
}
MANAGED_CLASS_DEFINE(SpriteBone)
} // namespace VeltoEngine::Experimental::U2D
