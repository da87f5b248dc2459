#version 300 es
// Hidden/Internal-GUITextureClipText: the immediate-mode GUI's text: the
// vertex colour with the glyph coverage of the font texture's alpha, cut by
// the clip texture through "velto_GUIClipTextureMatrix".

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 velto_GUIClipTextureMatrix;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;

void main()
{
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
    vs_TEXCOORD1 = (velto_GUIClipTextureMatrix * world).xy;
    gl_Position = velto_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;

in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump float coverage = texture(_MainTex, vs_TEXCOORD0).a * texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = vec4(vs_COLOR0.rgb, vs_COLOR0.a * coverage);
}
#endif
