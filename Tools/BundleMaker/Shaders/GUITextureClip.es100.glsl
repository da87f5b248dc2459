#version 100
// Hidden/Internal-GUITextureClip: the immediate-mode GUI's style backgrounds,
// images, cursors and selections: the texture times the vertex colour, its
// alpha cut by the clip texture through "velto_GUIClipTextureMatrix".
// With "_ManualTex2SRGB" set the sampled colour is converted to linear here.

varying lowp vec4 xlv_COLOR0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 velto_GUIClipTextureMatrix;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    xlv_COLOR0 = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = (velto_GUIClipTextureMatrix * world).xy;
    gl_Position = velto_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform mediump float _ManualTex2SRGB;

void main()
{
    mediump vec4 tex = texture2D(_MainTex, xlv_TEXCOORD0);
    if (_ManualTex2SRGB > 0.5)
        tex.rgb = tex.rgb * (tex.rgb * (tex.rgb * 0.305306011 + 0.682171111) + 0.012522878);
    mediump vec4 color = tex * xlv_COLOR0;
    color.a *= texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
    gl_FragData[0] = color;
}
#endif
