#version 100
// Hidden/Internal-MotionVectors, object pass: the screen-space motion of a
// moved object from its previous model matrix ("_PreviousM") and the
// previous view-projection ("_PreviousVP") to this frame's non-jittered one
// ("_NonJitteredVP"); none with "_ForceNoMotion" 1.

varying highp vec4 xlv_CURRENT;
varying highp vec4 xlv_PREVIOUS;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 _PreviousM;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
uniform highp float _MotionVectorDepthBias;
attribute highp vec4 _glesVertex;

void main()
{
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    gl_Position = velto_MatrixVP * world;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    xlv_CURRENT = _NonJitteredVP * world;
    xlv_PREVIOUS = _PreviousVP * (_PreviousM * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp float _ForceNoMotion;

void main()
{
    highp vec2 motion = (xlv_CURRENT.xy / xlv_CURRENT.w - xlv_PREVIOUS.xy / xlv_PREVIOUS.w) * 0.5;
    gl_FragData[0] = _ForceNoMotion > 0.5 ? vec4(0.0) : vec4(motion, 0.0, 1.0);
}
#endif
