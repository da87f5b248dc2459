/*
 * Binds the managed Graphics and GL classes to the engine: textures are drawn or blitted, texels
 * copied, formats converted and immediate-mode calls issued through a table of internal-call
 * slots. Public overloads fill in default arguments and narrow down to one private method per
 * engine entry point, which passes its arguments to a slot unchanged. The Describe methods
 * register these methods and fields with the managed runtime under the names and parameter lists
 * that managed code sees. Drawing state stays in the engine; the one value cached here is the mesh
 * instance limit, which GraphicsStatics reads in its Initialize.
 */
#include "ScriptingApi/Core/Graphics.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// Each slot pairs a C++ signature with the full managed name of one engine method. The two are
// written separately, so a changed parameter has to be changed in both, in the same order and with
// matching widths: System.Int32 is int32_t, System.Single is float.
InternalCallSlot<int32_t()> s_GraphicsInternalGetMaxDrawMeshInstanceCount("VeltoEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()");
// The trailing & in the managed name marks a by-reference parameter, which the C++ signature takes
// as a pointer to the record.
InternalCallSlot<void(Internal_DrawTextureArguments*)>
    s_GraphicsInternalDrawTexture("VeltoEngine.Graphics::Internal_DrawTexture(VeltoEngine.Internal_DrawTextureArguments&)");
// Adjacent string literals join into one name, so the break between "System." and "Boolean" must
// add no space or other character. Object parameters are all ShellPtr here; just the string tells
// a Texture from a RenderTexture or a Material.
InternalCallSlot<void(ShellPtr, ShellPtr, ShellPtr, int32_t, bool)> s_GraphicsInternalBlitMaterial(
    "VeltoEngine.Graphics::Internal_BlitMaterial(VeltoEngine.Texture,VeltoEngine.RenderTexture,VeltoEngine.Material,System.Int32,System."
    "Boolean)");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_GraphicsBlit2("VeltoEngine.Graphics::Blit2(VeltoEngine.Texture,VeltoEngine.RenderTexture)");
InternalCallSlot<void(ShellPtr, ShellPtr)>
    s_GraphicsInternalCopyTexture("VeltoEngine.Graphics::Internal_CopyTexture(VeltoEngine.Texture,VeltoEngine.Texture)");
InternalCallSlot<void(ShellPtr, int32_t, ShellPtr, int32_t)> s_GraphicsInternalCopyTextureAllMips(
    "VeltoEngine.Graphics::Internal_CopyTextureAllMips(VeltoEngine.Texture,System.Int32,VeltoEngine.Texture,System.Int32)");
InternalCallSlot<void(ShellPtr, int32_t, int32_t, ShellPtr, int32_t, int32_t)>
    s_GraphicsInternalCopyTextureElement("VeltoEngine.Graphics::Internal_CopyTextureElement(VeltoEngine.Texture,System.Int32,System.Int32,"
                                         "VeltoEngine.Texture,System.Int32,System."
                                         "Int32)");
// Twelve parameters: seven for the source (texture, element, mip, x, y, width, height) and five
// for the destination (texture, element, mip, x, y). Nearly all are int32_t, so the compiler would
// not notice two of them swapped.
InternalCallSlot<void(ShellPtr, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, ShellPtr, int32_t, int32_t, int32_t, int32_t)>
    s_GraphicsInternalCopyTextureRegion(
        "VeltoEngine.Graphics::Internal_CopyTextureRegion(VeltoEngine.Texture,System.Int32,System.Int32,System."
        "Int32,System.Int32,System.Int32,System.Int32,VeltoEngine.Texture,System.Int32,System.Int32,System."
        "Int32,System.Int32)");
InternalCallSlot<bool(ShellPtr, int32_t, ShellPtr, int32_t)> s_GraphicsInternalConvertTexture(
    "VeltoEngine.Graphics::Internal_ConvertTexture(VeltoEngine.Texture,System.Int32,VeltoEngine.Texture,System.Int32)");
InternalCallSlot<void(float, float, float)> s_GLVertex3("VeltoEngine.GL::Vertex3(System.Single,System.Single,System.Single)");
InternalCallSlot<void(float, float, float, float)>
    s_GLImmediateColor("VeltoEngine.GL::ImmediateColor(System.Single,System.Single,System.Single,System.Single)");
InternalCallSlot<void()> s_GLLoadPixelMatrix("VeltoEngine.GL::LoadPixelMatrix()");
// System.IntPtr travels as void*. The slot belongs to GLIssuePluginEvent, the private method
// behind the null check in IssuePluginEvent.
InternalCallSlot<void(void*, int32_t)> s_GLIssuePluginEvent("VeltoEngine.GL::GLIssuePluginEvent(System.IntPtr,System.Int32)");
InternalCallSlot<void(int32_t)> s_GLBegin("VeltoEngine.GL::Begin(System.Int32)");
InternalCallSlot<void()> s_GLEnd("VeltoEngine.GL::End()");
// Bound to Viewport_Injected, which takes the rectangle by reference; the by-value Viewport has no
// slot of its own.
InternalCallSlot<void(Rect*)> s_GLViewport("VeltoEngine.GL::Viewport_Injected(VeltoEngine.Rect&)");

// The colour of a texture drawn without one: 128/255 in every channel.
constexpr float kHalfGrey = 128.0f / 255.0f;
// Every pass of the material.
constexpr int32_t kAllPasses = -1;
} // namespace

// ---- Internal_DrawTextureArguments ----

void Internal_DrawTextureArguments::Describe(managed::ClassBuilder<Internal_DrawTextureArguments>& d)
{
    using namespace managed;
    // The fields are registered in the order the struct declares them. With 8-byte references the
    // size adds up as 32 bytes for the two rectangles, 16 for the borders, 16 for the colour, 32
    // for the two vectors, 4 for pass, 4 of padding and 16 for the two references: 120, the figure
    // the header asserts. A field added or moved changes what the engine reads.
    d.Name("VeltoEngine", "Internal_DrawTextureArguments", kCoreModuleAssembly);
    d.Field("screenRect", &Internal_DrawTextureArguments::screenRect, kFieldPublic);
    d.Field("sourceRect", &Internal_DrawTextureArguments::sourceRect, kFieldPublic);
    d.Field("leftBorder", &Internal_DrawTextureArguments::leftBorder, kFieldPublic);
    d.Field("rightBorder", &Internal_DrawTextureArguments::rightBorder, kFieldPublic);
    d.Field("topBorder", &Internal_DrawTextureArguments::topBorder, kFieldPublic);
    d.Field("bottomBorder", &Internal_DrawTextureArguments::bottomBorder, kFieldPublic);
    d.Field("color", &Internal_DrawTextureArguments::color, kFieldPublic);
    d.Field("borderWidths", &Internal_DrawTextureArguments::borderWidths, kFieldPublic);
    d.Field("cornerRadiuses", &Internal_DrawTextureArguments::cornerRadiuses, kFieldPublic);
    d.Field("pass", &Internal_DrawTextureArguments::pass, kFieldPublic);
    d.Field("texture", &Internal_DrawTextureArguments::texture, kFieldPublic);
    d.Field("mat", &Internal_DrawTextureArguments::mat, kFieldPublic);
}
MANAGED_CLASS_DEFINE(Internal_DrawTextureArguments)

// ---- Graphics ----

void Graphics::Describe(managed::ClassBuilder<Graphics>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Private to managed callers, although the C++ class declares these methods public. Managed
    // code therefore goes through the public overloads and their defaults.
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    using M = Material*;
    using T = Texture*;
    using RT = RenderTexture*;
    d.Name("VeltoEngine", "Graphics", kCoreModuleAssembly).Flags(kTypeSealed);
    // The static field is shown on Graphics, but its storage is a member of the GraphicsStatics
    // object, hence the pointer to a member of another class.
    d.StaticField("kMaxDrawMeshInstanceCount", &GraphicsStatics::kMaxDrawMeshInstanceCount, kFieldAssembly | kFieldInitOnly);
    d.Method<&Graphics::Construct>(".ctor", kMethodPublic);
    d.Method<&Graphics::Internal_GetMaxDrawMeshInstanceCount>("Internal_GetMaxDrawMeshInstanceCount", kPrivateStatic);
    d.Method<&Graphics::Internal_DrawTexture>("Internal_DrawTexture", kPrivateStatic).Params({"args"});
    d.Method<&Graphics::Internal_BlitMaterial>("Internal_BlitMaterial", kPrivateStatic).Params({"source", "dest", "mat", "pass", "setRT"});
    d.Method<&Graphics::Blit2>("Blit2", kPrivateStatic).Params({"source", "dest"});
    // DrawTextureImpl has a single C++ signature, so its address is enough to name it. The
    // parameter names are listed by position and must follow the declaration.
    d.Method<&Graphics::DrawTextureImpl>("DrawTextureImpl", kPrivateStatic)
        .Params({"screenRect", "texture", "sourceRect", "leftBorder", "rightBorder", "topBorder", "bottomBorder", "color", "mat", "pass"});
    // DrawTexture is overloaded, so its address alone is ambiguous; the function type given first
    // selects the overload. M, T and RT keep these types short. A new overload needs its own entry
    // with its exact parameter types.
    d.Method<void(Rect, T, Rect, int32_t, int32_t, int32_t, int32_t, M, int32_t), &Graphics::DrawTexture>("DrawTexture", kStatic)
        .Params({"screenRect", "texture", "sourceRect", "leftBorder", "rightBorder", "topBorder", "bottomBorder", "mat", "pass"});
    d.Method<void(Rect, T, Rect, int32_t, int32_t, int32_t, int32_t, M), &Graphics::DrawTexture>("DrawTexture", kStatic)
        .Params({"screenRect", "texture", "sourceRect", "leftBorder", "rightBorder", "topBorder", "bottomBorder", "mat"});
    d.Method<void(Rect, T, int32_t, int32_t, int32_t, int32_t, M, int32_t), &Graphics::DrawTexture>("DrawTexture", kStatic)
        .Params({"screenRect", "texture", "leftBorder", "rightBorder", "topBorder", "bottomBorder", "mat", "pass"});
    d.Method<void(Rect, T, M, int32_t), &Graphics::DrawTexture>("DrawTexture", kStatic).Params({"screenRect", "texture", "mat", "pass"});
    d.Method<void(Rect, T, M), &Graphics::DrawTexture>("DrawTexture", kStatic).Params({"screenRect", "texture", "mat"});
    d.Method<void(T, RT), &Graphics::Blit>("Blit", kStatic).Params({"source", "dest"});
    d.Method<void(T, RT, M, int32_t), &Graphics::Blit>("Blit", kStatic).Params({"source", "dest", "mat", "pass"});
    d.Method<void(T, RT, M), &Graphics::Blit>("Blit", kStatic).Params({"source", "dest", "mat"});
    d.Method<&Graphics::Internal_CopyTexture>("Internal_CopyTexture", kPrivateStatic).Params({"src", "dst"});
    d.Method<&Graphics::Internal_CopyTextureAllMips>("Internal_CopyTextureAllMips", kPrivateStatic)
        .Params({"src", "srcElement", "dst", "dstElement"});
    d.Method<&Graphics::Internal_CopyTextureElement>("Internal_CopyTextureElement", kPrivateStatic)
        .Params({"src", "srcElement", "srcMip", "dst", "dstElement", "dstMip"});
    d.Method<&Graphics::Internal_CopyTextureRegion>("Internal_CopyTextureRegion", kPrivateStatic)
        .Params({"src", "srcElement", "srcMip", "srcX", "srcY", "srcWidth", "srcHeight", "dst", "dstElement", "dstMip", "dstX", "dstY"});
    d.Method<&Graphics::Internal_ConvertTexture>("Internal_ConvertTexture", kPrivateStatic)
        .Params({"src", "srcElement", "dst", "dstElement"});
    d.Method<void(T, T), &Graphics::CopyTexture>("CopyTexture", kStatic).Params({"src", "dst"});
    d.Method<void(T, int32_t, T, int32_t), &Graphics::CopyTexture>("CopyTexture", kStatic)
        .Params({"src", "srcElement", "dst", "dstElement"});
    d.Method<void(T, int32_t, int32_t, T, int32_t, int32_t), &Graphics::CopyTexture>("CopyTexture", kStatic)
        .Params({"src", "srcElement", "srcMip", "dst", "dstElement", "dstMip"});
    // The twelve-parameter overload copies a rectangle. The names repeat those of
    // Internal_CopyTextureRegion in the same order, since the arguments are passed straight
    // across.
    d.Method<void(T, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, T, int32_t, int32_t, int32_t, int32_t), &Graphics::CopyTexture>(
         "CopyTexture", kStatic)
        .Params({"src", "srcElement", "srcMip", "srcX", "srcY", "srcWidth", "srcHeight", "dst", "dstElement", "dstMip", "dstX", "dstY"});
    d.Method<bool(T, T), &Graphics::ConvertTexture>("ConvertTexture", kStatic).Params({"src", "dst"});
    d.Method<bool(T, int32_t, T, int32_t), &Graphics::ConvertTexture>("ConvertTexture", kStatic)
        .Params({"src", "srcElement", "dst", "dstElement"});
}
MANAGED_CLASS_DEFINE(Graphics)

void GraphicsStatics::Describe(managed::ClassBuilder<GraphicsStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Graphics/Statics", kCoreModuleAssembly);
    // This is the same member that Graphics registers as its static field; the flags here add
    // kFieldStatic to the assembly and init-only flags used there.
    d.Field("kMaxDrawMeshInstanceCount", &GraphicsStatics::kMaxDrawMeshInstanceCount, kFieldAssembly | kFieldStatic | kFieldInitOnly);
}
MANAGED_CLASS_DEFINE(GraphicsStatics)

void GraphicsStatics::Initialize()
{
    // Asks the engine once and keeps the answer. Until this has run the field holds its initial 0,
    // and a later change in the engine would not show up in it.
    kMaxDrawMeshInstanceCount = Graphics::Internal_GetMaxDrawMeshInstanceCount();
}

// Reads the cached value from the statics object instead of calling the engine again. It shares
// its name with the field it returns.
int32_t Graphics::kMaxDrawMeshInstanceCount()
{
    return managed::GetStatics<GraphicsStatics>()->kMaxDrawMeshInstanceCount;
}

int32_t Graphics::Internal_GetMaxDrawMeshInstanceCount()
{
    return s_GraphicsInternalGetMaxDrawMeshInstanceCount();
}

// Passes the address of the caller's record, so the engine works on that record itself and no copy
// is made here.
void Graphics::Internal_DrawTexture(Internal_DrawTextureArguments& args)
{
    s_GraphicsInternalDrawTexture(&args);
}

// Pass and setRT go through unchanged; Blit is the caller that settles them, with setRT true.
void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, bool setRT)
{
    s_GraphicsInternalBlitMaterial(source, dest, mat, pass, setRT);
}

void Graphics::Blit2(Texture* source, RenderTexture* dest)
{
    s_GraphicsBlit2(source, dest);
}

// Every DrawTexture overload ends here. The separate arguments are packed into one record on the
// stack, which then goes to the engine by address.
void Graphics::DrawTextureImpl(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder,
                               int32_t topBorder, int32_t bottomBorder, VeltoEngine::Color color, Material* mat, int32_t pass)
{
    Internal_DrawTextureArguments args;
    args.screenRect = screenRect;
    args.sourceRect = sourceRect;
    args.leftBorder = leftBorder;
    args.rightBorder = rightBorder;
    args.topBorder = topBorder;
    args.bottomBorder = bottomBorder;
    args.color = color;
    // No parameter carries these two vectors, so a draw through this path always has square
    // corners and no border widths. The four integer borders above are separate values.
    args.borderWidths = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    args.cornerRadiuses = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    args.pass = pass;
    // The record stores references, not raw pointers, so both objects are wrapped first. Neither
    // is checked for null here.
    args.texture = Ref<Texture>(texture);
    args.mat = Ref<Material>(mat);
    Internal_DrawTexture(args);
}

void Graphics::DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                           int32_t bottomBorder, Material* mat, int32_t pass)
{
    // About 0.502 in each channel, alpha included. The DrawTexture overloads take no colour, so
    // this is the value each of their draws carries; another colour has to go through
    // DrawTextureImpl.
    const VeltoEngine::Color halfGrey(kHalfGrey, kHalfGrey, kHalfGrey, kHalfGrey);
    DrawTextureImpl(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, halfGrey, mat, pass);
}

void Graphics::DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                           int32_t bottomBorder, Material* mat)
{
    DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, mat, kAllPasses);
}

// The source rectangle is given in fractions of the texture, not in texels: from (0, 0) with width
// 1 and height 1 it covers the whole texture at any size.
void Graphics::DrawTexture(Rect screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                           int32_t bottomBorder, Material* mat, int32_t pass)
{
    DrawTexture(screenRect, texture, Rect(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder, bottomBorder, mat, pass);
}

// Two overloads take eight arguments. The third one decides: an integer border selects the version
// without a source rectangle, a Rect the version without a pass.
void Graphics::DrawTexture(Rect screenRect, Texture* texture, Material* mat, int32_t pass)
{
    DrawTexture(screenRect, texture, 0, 0, 0, 0, mat, pass);
}

// The shortest form runs through the whole chain: pass becomes -1, the four borders 0, the source
// rectangle (0, 0, 1, 1) and the colour half grey, before DrawTextureImpl builds the record.
void Graphics::DrawTexture(Rect screenRect, Texture* texture, Material* mat)
{
    DrawTexture(screenRect, texture, mat, kAllPasses);
}

// Without a material there is no pass to choose, so this form has an engine entry point of its own
// and does not share the path of the other two.
void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    Blit2(source, dest);
}

// The last argument is setRT. It is fixed to true here, and managed callers of Blit cannot change
// it.
void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass)
{
    Internal_BlitMaterial(source, dest, mat, pass, true);
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat)
{
    Blit(source, dest, mat, kAllPasses);
}

void Graphics::Internal_CopyTexture(Texture* src, Texture* dst)
{
    s_GraphicsInternalCopyTexture(src, dst);
}

void Graphics::Internal_CopyTextureAllMips(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    s_GraphicsInternalCopyTextureAllMips(src, srcElement, dst, dstElement);
}

void Graphics::Internal_CopyTextureElement(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement,
                                           int32_t dstMip)
{
    s_GraphicsInternalCopyTextureElement(src, srcElement, srcMip, dst, dstElement, dstMip);
}

void Graphics::Internal_CopyTextureRegion(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth,
                                          int32_t srcHeight, Texture* dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY)
{
    s_GraphicsInternalCopyTextureRegion(src, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip, dstX, dstY);
}

bool Graphics::Internal_ConvertTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    return s_GraphicsInternalConvertTexture(src, srcElement, dst, dstElement);
}

// The four CopyTexture overloads differ in argument count (2, 4, 6 or 12), and each leads to its
// own engine call. None is built on another, so a change to one does not reach the rest.
void Graphics::CopyTexture(Texture* src, Texture* dst)
{
    Internal_CopyTexture(src, dst);
}

void Graphics::CopyTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    Internal_CopyTextureAllMips(src, srcElement, dst, dstElement);
}

void Graphics::CopyTexture(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement, int32_t dstMip)
{
    Internal_CopyTextureElement(src, srcElement, srcMip, dst, dstElement, dstMip);
}

// The destination has a position but no size, because the source size serves both sides. With srcX
// 8, srcWidth 16 and dstX 32, columns 8 to 23 land in columns 32 to 47.
void Graphics::CopyTexture(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth,
                           int32_t srcHeight, Texture* dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY)
{
    Internal_CopyTextureRegion(src, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst, dstElement, dstMip, dstX, dstY);
}

// Both elements default to 0, and the engine's result comes back through the longer overload.
bool Graphics::ConvertTexture(Texture* src, Texture* dst)
{
    return ConvertTexture(src, 0, dst, 0);
}

bool Graphics::ConvertTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    return Internal_ConvertTexture(src, srcElement, dst, dstElement);
}

// ---- GL ----

void GL::Describe(managed::ClassBuilder<GL>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "GL", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&GL::Construct>(".ctor", kMethodPublic);
    d.Method<&GL::Vertex3>("Vertex3", kStatic).Params({"x", "y", "z"});
    // ImmediateColor is private to managed code, which sets a colour through Color and its single
    // argument.
    d.Method<&GL::ImmediateColor>("ImmediateColor", kPrivateStatic).Params({"r", "g", "b", "a"});
    d.Method<&GL::Color>("Color", kStatic).Params({"c"});
    d.Method<&GL::LoadPixelMatrix>("LoadPixelMatrix", kStatic);
    d.Method<&GL::GLIssuePluginEvent>("GLIssuePluginEvent", kPrivateStatic).Params({"callback", "eventID"});
    d.Method<&GL::IssuePluginEvent>("IssuePluginEvent", kStatic).Params({"callback", "eventID"});
    d.Method<&GL::Begin>("Begin", kStatic).Params({"mode"});
    d.Method<&GL::End>("End", kStatic);
    d.Method<&GL::Viewport>("Viewport", kStatic).Params({"pixelRect"});
    d.Method<&GL::Viewport_Injected>("Viewport_Injected", kPrivateStatic).Params({"pixelRect"});
}
MANAGED_CLASS_DEFINE(GL)

void GL::Vertex3(float x, float y, float z)
{
    s_GLVertex3(x, y, z);
}

void GL::ImmediateColor(float r, float g, float b, float a)
{
    s_GLImmediateColor(r, g, b, a);
}

// Splits the colour into the four floats the engine call takes. The parameter type is qualified
// because inside GL the plain name Color means this method.
void GL::Color(VeltoEngine::Color c)
{
    ImmediateColor(c.r, c.g, c.b, c.a);
}

void GL::LoadPixelMatrix()
{
    s_GLLoadPixelMatrix();
}

void GL::GLIssuePluginEvent(void* callback, int32_t eventID)
{
    s_GLIssuePluginEvent(callback, eventID);
}

void GL::IssuePluginEvent(void* callback, int32_t eventID)
{
    // Checked before the engine is called, so that a null address shows up as a managed exception
    // naming the argument and not as a call through a null function pointer.
    if (callback == nullptr)
        managed::RaiseArgumentException("The plug-in event callback is null: pass the address of the plug-in's render event function.",
                                        "callback");
    GLIssuePluginEvent(callback, eventID);
}

// The mode is not checked on this side. Begin, Vertex3, Color and End keep no state here, so their
// order is a matter between the caller and the engine.
void GL::Begin(int32_t mode)
{
    s_GLBegin(mode);
}

void GL::End()
{
    s_GLEnd();
}

// The rectangle arrives by value, and that local copy is what the by-reference call below
// receives. The caller's own rectangle cannot change.
void GL::Viewport(Rect pixelRect)
{
    Viewport_Injected(pixelRect);
}

void GL::Viewport_Injected(Rect& pixelRect)
{
    s_GLViewport(&pixelRect);
}
} // namespace VeltoEngine
