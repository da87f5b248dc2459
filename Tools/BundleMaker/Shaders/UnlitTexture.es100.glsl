#version 100
// Unlit/Texture: the main texture, placed by its scale and offset ("_MainTex_ST").

varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;

void main()
{
    gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
