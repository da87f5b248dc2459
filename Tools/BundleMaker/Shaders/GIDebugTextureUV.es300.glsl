#version 300 es
// Hidden/GIDebug/TextureUV: a GI texture shown over the quad it is drawn
// on. "_Decode_HDR".x above 0 decodes RGBM (rgb x x x alpha^y); the colour
// is scaled by 2^"_Exposure" and, with "_ConvertToLinearSpace", turned from
// gamma to linear.

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
uniform highp float _Exposure;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;

void main()
{
    highp vec4 texel = texture(_MainTex, vs_TEXCOORD0);
    highp vec3 colour = texel.rgb;
    if (_Decode_HDR.x > 0.0)
        colour *= _Decode_HDR.x * pow(texel.a, _Decode_HDR.y);
    colour *= exp2(_Exposure);
    if (_ConvertToLinearSpace > 0.0)
        colour = pow(max(colour, vec3(0.0)), vec3(2.2));
    SV_Target0 = vec4(colour, 1.0);
}
#endif
