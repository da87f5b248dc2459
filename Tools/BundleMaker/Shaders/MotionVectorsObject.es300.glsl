#version 300 es
// Hidden/Internal-MotionVectors, object pass: the screen-space motion of a
// moved object from its previous model matrix ("_PreviousM") and the
// previous view-projection ("_PreviousVP") to this frame's non-jittered one
// ("_NonJitteredVP"); none with "_ForceNoMotion" 1. Drawn at the object's
// own depth, offset by "_MotionVectorDepthBias".

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 _PreviousM;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
uniform highp float _MotionVectorDepthBias;
in highp vec4 in_POSITION0;
out highp vec4 vs_CURRENT;
out highp vec4 vs_PREVIOUS;

void main()
{
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    gl_Position = velto_MatrixVP * world;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    vs_CURRENT = _NonJitteredVP * world;
    vs_PREVIOUS = _PreviousVP * (_PreviousM * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp float _ForceNoMotion;
in highp vec4 vs_CURRENT;
in highp vec4 vs_PREVIOUS;
layout(location = 0) out highp vec4 SV_Target0;

void main()
{
    highp vec2 motion = (vs_CURRENT.xy / vs_CURRENT.w - vs_PREVIOUS.xy / vs_PREVIOUS.w) * 0.5;
    SV_Target0 = _ForceNoMotion > 0.5 ? vec4(0.0) : vec4(motion, 0.0, 1.0);
}
#endif
