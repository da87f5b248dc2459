#version 100
// Reflective/Probes: a mirror of the renderer's reflection probes. The view
// ray reflected about the normal reads "velto_SpecCube0" and
// "velto_SpecCube1", each decoded by its "_HDR" values, and blends them by
// the first probe's share ("velto_SpecCube0_BoxMin".w), tinted by "_Color".

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_WorldToObject;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec3 xlv_TEXCOORD0;
varying mediump vec3 xlv_NORMAL0;

void main()
{
    xlv_NORMAL0 = normalize((vec4(_glesNormal, 0.0) * velto_WorldToObject).xyz);
    highp vec4 world = velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);
    xlv_TEXCOORD0 = world.xyz;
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
varying highp vec3 xlv_TEXCOORD0;
varying mediump vec3 xlv_NORMAL0;

// The decode values scale the colour, raised by the alpha when w is 1.
mediump vec3 DecodeProbe(mediump vec4 texel, mediump vec4 decode)
{
    mediump float alpha = decode.w == 1.0 ? pow(texel.a, decode.y) : 1.0;
    return decode.x * alpha * texel.rgb;
}

void main()
{
    highp vec3 view = normalize(xlv_TEXCOORD0 - _WorldSpaceCameraPos.xyz);
    highp vec3 ray = reflect(view, normalize(xlv_NORMAL0));
    mediump vec3 first = DecodeProbe(textureCube(velto_SpecCube0, ray), velto_SpecCube0_HDR);
    mediump vec3 second = DecodeProbe(textureCube(velto_SpecCube1, ray), velto_SpecCube1_HDR);
    gl_FragData[0] = vec4(mix(second, first, velto_SpecCube0_BoxMin.w) * _Color.rgb, 1.0);
}
#endif
