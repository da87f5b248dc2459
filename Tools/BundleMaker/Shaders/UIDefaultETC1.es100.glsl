#version 100
// UI/DefaultETC1: UI/Default for textures that carry no alpha of their own
// (compressed without it): the texel's alpha is the red channel of
// "_AlphaTex" at the same place before "_TextureSampleAdd" is added. With
// VELTO_UI_CLIP_RECT, fragments outside "_ClipRect" are transparent.
// With VELTO_UI_ALPHACLIP, fragments of (nearly) no alpha are discarded, so
// that a mask writes its stencil only where it shows. The stencil test and
// colour mask come from the pass state ("_StencilRef" and the others).

varying lowp vec4 xlv_COLOR0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_COLOR0 = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesVertex.xy;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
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

void main()
{
    mediump vec4 texel = vec4(texture2D(_MainTex, xlv_TEXCOORD0).rgb, texture2D(_AlphaTex, xlv_TEXCOORD0).r);
    mediump vec4 color = xlv_COLOR0 * (texel + _TextureSampleAdd);
#ifdef VELTO_UI_CLIP_RECT
    highp vec2 inside = step(_ClipRect.xy, xlv_TEXCOORD1) * step(xlv_TEXCOORD1, _ClipRect.zw);
    color.a *= inside.x * inside.y;
#endif
#ifdef VELTO_UI_ALPHACLIP
    if (color.a < 0.001)
        discard;
#endif
    gl_FragData[0] = color;
}
#endif
