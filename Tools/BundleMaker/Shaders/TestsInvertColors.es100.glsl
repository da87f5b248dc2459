#version 100
// Hidden/Tests/InvertColors: draws "_MainTex" into the target with every
// colour channel inverted (the player tests' image effect), placed by its
// scale and offset ("_MainTex_ST"). Drawn as the blit's quad.

varying mediump vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * vec4(_glesVertex.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;

void main()
{
    mediump vec4 colour = texture2D(_MainTex, xlv_TEXCOORD0);
    gl_FragData[0] = vec4(1.0 - colour.rgb, colour.a);
}
#endif
