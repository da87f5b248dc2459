#version 300 es
// Hidden/Tests/ShowMotion: the camera's motion vectors
// ("_CameraMotionVectorsTexture") as flat colours, for the player tests'
// image effect: red where a pixel moved (a motion above 1e-4 of the screen
// in x or y), black where none. Drawn as the blit's quad, "_MainTex" unused.

#ifdef VERTEX
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = velto_MatrixVP * vec4(in_POSITION0.xyz, 1.0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraMotionVectorsTexture;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    highp vec2 motion = texture(_CameraMotionVectorsTexture, vs_TEXCOORD0).xy;
    SV_Target0 = vec4(max(abs(motion.x), abs(motion.y)) > 1e-4 ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
#endif
