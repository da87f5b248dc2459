#version 100
// Hidden/Internal-GUITextureBlit: the managed GUI's texture drawing without
// alpha blending: the texture's colour times the vertex colour, opaque but
// for the cut of the clip texture through "velto_GUIClipTextureMatrix".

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
    gl_FragData[0] = vec4(tex.rgb * xlv_COLOR0.rgb, texture2D(_GUIClipTexture, xlv_TEXCOORD1).a);
}
#endif
