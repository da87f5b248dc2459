#version 100
// Font.shader: the glyph coverage in the font texture's alpha, coloured by
// the vertex colour times "_Color".

varying lowp vec4 xlv_COLOR0;
varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
uniform lowp vec4 _Color;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_COLOR0 = _glesColor * _Color;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;

void main()
{
    gl_FragData[0] = vec4(xlv_COLOR0.rgb, xlv_COLOR0.a * texture2D(_MainTex, xlv_TEXCOORD0).a);
}
#endif
