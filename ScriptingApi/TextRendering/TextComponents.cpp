/*
 * Forwards the text and font size members of two sealed component shells to the engine through
 * typed internal-call slots. Each Describe gives the managed runtime the class name, its assembly
 * and the members it exposes, and each member passes its own shell as the first slot argument.
 * Neither shell keeps a copy of the text or size, so reading the text asks the engine again.
 */
#include "ScriptingApi/TextRendering/TextComponents.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// The signature string leaves out the shell, so its parameter list has to agree with what follows
// ShellPtr in the slot's C++ type.
InternalCallSlot<Ref<managed::String>(ShellPtr)> s_TextMeshGetText("VeltoEngine.TextMesh::get_text()");
InternalCallSlot<void(ShellPtr, managed::String*)> s_TextMeshSetText("VeltoEngine.TextMesh::set_text(System.String)");
InternalCallSlot<void(ShellPtr, int32_t)> s_GUITextSetFontSize("VeltoEngine.GUIText::set_fontSize(System.Int32)");
} // namespace

void TextMesh::Describe(managed::ClassBuilder<TextMesh>& d)
{
    d.Name("VeltoEngine", "TextMesh", kTextRenderingModuleAssembly).Flags(managed::kTypeSealed);
    d.Property<&TextMesh::get_text, &TextMesh::set_text>("text");
}
MANAGED_CLASS_DEFINE(TextMesh)

Ref<managed::String> TextMesh::get_text()
{
    return s_TextMeshGetText(this);
}

void TextMesh::set_text(managed::String* value)
{
    s_TextMeshSetText(this, value);
}

void GUIText::Describe(managed::ClassBuilder<GUIText>& d)
{
    d.Name("VeltoEngine", "GUIText", kTextRenderingModuleAssembly).Flags(managed::kTypeSealed);
    d.Method<&GUIText::set_fontSize>("set_fontSize").Params({"value"});
}
MANAGED_CLASS_DEFINE(GUIText)

void GUIText::set_fontSize(int32_t value)
{
    s_GUITextSetFontSize(this, value);
}
} // namespace VeltoEngine
