#version 100
// Hidden/Tests/ShowMotion: the camera's motion vectors
// ("_CameraMotionVectorsTexture") as flat colours, for the player tests'
// image effect: red where a pixel moved (a motion above 1e-4 of the screen
// in x or y), black where none. Drawn as the blit's quad, "_MainTex" unused.

varying highp vec2 xlv_TEXCOORD0;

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
precision highp float;
uniform highp sampler2D _CameraMotionVectorsTexture;

void main()
{
    highp vec2 motion = texture2D(_CameraMotionVectorsTexture, xlv_TEXCOORD0).xy;
    gl_FragData[0] = vec4(max(abs(motion.x), abs(motion.y)) > 1e-4 ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
#endif
