#version 100
// Hidden/Internal-Halo: a halo disc added over what is drawn: the vertex
// colour times the falloff texture "_HaloFalloff" (the render settings' halo
// texture, its alpha the disc). Halo strips reach it in view space with an
// identity view matrix.

varying lowp vec4 xlv_COLOR0;
varying mediump vec2 xlv_TEXCOORD0;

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
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _HaloFalloff;

void main()
{
    gl_FragColor = xlv_COLOR0 * texture2D(_HaloFalloff, xlv_TEXCOORD0).a;
}
#endif
