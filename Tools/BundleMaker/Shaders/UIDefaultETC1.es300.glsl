#version 300 es
// UI/DefaultETC1: UI/Default for textures that carry no alpha of their own
// (compressed without it): the texel's alpha is the red channel of
// "_AlphaTex" at the same place before "_TextureSampleAdd" is added. With
// VELTO_UI_CLIP_RECT, fragments outside "_ClipRect" are transparent.
// With VELTO_UI_ALPHACLIP, fragments of (nearly) no alpha are discarded, so
// that a mask writes its stencil only where it shows. The stencil test and
// colour mask come from the pass state ("_StencilRef" and the others).

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;

void main()
{
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
    vs_TEXCOORD1 = in_POSITION0.xy;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _AlphaTex;
uniform mediump vec4 _TextureSampleAdd;
#ifdef VELTO_UI_CLIP_RECT
uniform highp vec4 _ClipRect;
#endif
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump vec4 texel = vec4(texture(_MainTex, vs_TEXCOORD0).rgb, texture(_AlphaTex, vs_TEXCOORD0).r);
    mediump vec4 color = vs_COLOR0 * (texel + _TextureSampleAdd);
#ifdef VELTO_UI_CLIP_RECT
    highp vec2 inside = step(_ClipRect.xy, vs_TEXCOORD1) * step(vs_TEXCOORD1, _ClipRect.zw);
    color.a *= inside.x * inside.y;
#endif
#ifdef VELTO_UI_ALPHACLIP
    if (color.a < 0.001)
        discard;
#endif
    SV_Target0 = color;
}
#endif
