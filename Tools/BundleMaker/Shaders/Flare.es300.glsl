#version 300 es
// Hidden/Internal-Flare: flare images added over what is drawn: the flare
// texture "_FlareTexture" (its colour weighed by its alpha) times the vertex
// colour. Flare quads reach it in
// view space with an identity view matrix.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    lowp vec4 image = texture(_FlareTexture, vs_TEXCOORD0);
    SV_Target0 = vec4(image.rgb * image.a, image.a) * vs_COLOR0;
}
#endif
