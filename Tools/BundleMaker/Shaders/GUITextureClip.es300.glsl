#version 300 es
// Hidden/Internal-GUITextureClip: the immediate-mode GUI's style backgrounds,
// images, cursors and selections: the texture times the vertex colour, its
// alpha cut by the clip texture through "velto_GUIClipTextureMatrix".
// With "_ManualTex2SRGB" set the sampled colour is converted to linear here.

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
uniform mediump float _ManualTex2SRGB;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    mediump vec4 tex = texture(_MainTex, vs_TEXCOORD0);
    if (_ManualTex2SRGB > 0.5)
        tex.rgb = tex.rgb * (tex.rgb * (tex.rgb * 0.305306011 + 0.682171111) + 0.012522878);
    mediump vec4 color = tex * vs_COLOR0;
    color.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = color;
}
#endif
