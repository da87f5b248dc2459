#pragma once

// The material properties and keyword through which the UI shaders take
// their stencil test, colour mask and alpha clipping. The shaders' data and
// the toolkit's stencil materials read this one table, so a name changes in
// both at once.
namespace UIShaderProperties
{
// Stencil reference value, compare function (a CompareFunction: 8 always),
// pass operation (a StencilOp: 0 keep), read and write masks, colour write
// mask (15 all four channels).
inline constexpr const char* kStencilReference = "_StencilRef";
inline constexpr const char* kStencilComparison = "_StencilComp";
inline constexpr const char* kStencilOperation = "_StencilOp";
inline constexpr const char* kStencilReadMask = "_StencilReadMask";
inline constexpr const char* kStencilWriteMask = "_StencilWriteMask";
inline constexpr const char* kColorMask = "_ColorMask";
inline constexpr float kDefaultStencilReference = 0.0f;
inline constexpr float kDefaultStencilComparison = 8.0f;
inline constexpr float kDefaultStencilOperation = 0.0f;
inline constexpr float kDefaultStencilReadMask = 255.0f;
inline constexpr float kDefaultStencilWriteMask = 255.0f;
inline constexpr float kDefaultColorMask = 15.0f;

// 1 while the keyword below is on; with the keyword, fragments of (nearly)
// no alpha are discarded, so that a mask writes stencil only where it shows.
inline constexpr const char* kAlphaClip = "_UseAlphaClip";
inline constexpr const char* kAlphaClipKeyword = "VELTO_UI_ALPHACLIP";
} // namespace UIShaderProperties
