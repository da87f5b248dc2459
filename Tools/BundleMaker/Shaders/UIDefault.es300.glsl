#version 300 es
// UI/Default: the vertex colour times the main texture's sample plus
// "_TextureSampleAdd" (which lets an alpha-only text texture count as white).
// With VELTO_UI_CLIP_RECT, fragments outside "_ClipRect" (min x, min y,
// max x, max y in the canvas's own space, where the vertices are given)
// are transparent.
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
    mediump vec4 color = vs_COLOR0 * (texture(_MainTex, vs_TEXCOORD0) + _TextureSampleAdd);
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
