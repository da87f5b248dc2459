#version 100
// Hidden/Internal-GUITextureClipText: the immediate-mode GUI's text: the
// vertex colour with the glyph coverage of the font texture's alpha, cut by
// the clip texture through "velto_GUIClipTextureMatrix".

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


void main()
{
    mediump float coverage = texture2D(_MainTex, xlv_TEXCOORD0).a * texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
    gl_FragData[0] = vec4(xlv_COLOR0.rgb, xlv_COLOR0.a * coverage);
}
#endif
