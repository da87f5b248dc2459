#version 300 es
// Standard's shadow caster: depth only, from the light. The position moves
// back along the normal by "velto_LightShadowBias".z (the normal bias, in
// world units) and the clip depth by "velto_LightShadowBias".x: an
// orthographic map (w = 1) moves every depth by it, a spot map's perspective
// divide scales it down with distance as the depth steps shrink, so that a
// caster a metre in front of its receiver still lies in front of it.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
uniform highp vec4 velto_LightShadowBias;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;

void main()
{
    highp vec3 normal = normalize((vec4(in_NORMAL0, 0.0) * velto_WorldToObject).xyz);
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    world.xyz -= normal * velto_LightShadowBias.z;
    highp vec4 clip = velto_MatrixVP * world;
    clip.z += velto_LightShadowBias.x;
    gl_Position = clip;
}
#endif

#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;

void main()
{
    SV_Target0 = vec4(0.0);
}
#endif
