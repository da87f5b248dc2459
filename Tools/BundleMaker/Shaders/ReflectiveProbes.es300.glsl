#version 300 es
// Reflective/Probes: a mirror of the renderer's reflection probes. The view
// ray reflected about the normal reads "velto_SpecCube0" and
// "velto_SpecCube1", each decoded by its "_HDR" values, and blends them by
// the first probe's share ("velto_SpecCube0_BoxMin".w), tinted by "_Color".

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_TEXCOORD0;
out mediump vec3 vs_NORMAL0;

void main()
{
    vs_NORMAL0 = normalize((vec4(in_NORMAL0, 0.0) * velto_WorldToObject).xyz);
    highp vec4 world = velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    vs_TEXCOORD0 = world.xyz;
    gl_Position = velto_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
uniform highp vec4 _WorldSpaceCameraPos;
uniform lowp samplerCube velto_SpecCube0;
uniform lowp samplerCube velto_SpecCube1;
uniform mediump vec4 velto_SpecCube0_HDR;
uniform mediump vec4 velto_SpecCube1_HDR;
uniform highp vec4 velto_SpecCube0_BoxMin;
in highp vec3 vs_TEXCOORD0;
in mediump vec3 vs_NORMAL0;
layout(location = 0) out mediump vec4 SV_Target0;

// The decode values scale the colour, raised by the alpha when w is 1.
mediump vec3 DecodeProbe(mediump vec4 texel, mediump vec4 decode)
{
    mediump float alpha = decode.w == 1.0 ? pow(texel.a, decode.y) : 1.0;
    return decode.x * alpha * texel.rgb;
}

void main()
{
    highp vec3 view = normalize(vs_TEXCOORD0 - _WorldSpaceCameraPos.xyz);
    highp vec3 ray = reflect(view, normalize(vs_NORMAL0));
    mediump vec3 first = DecodeProbe(textureLod(velto_SpecCube0, ray, 0.0), velto_SpecCube0_HDR);
    mediump vec3 second = DecodeProbe(textureLod(velto_SpecCube1, ray, 0.0), velto_SpecCube1_HDR);
    SV_Target0 = vec4(mix(second, first, velto_SpecCube0_BoxMin.w) * _Color.rgb, 1.0);
}
#endif
