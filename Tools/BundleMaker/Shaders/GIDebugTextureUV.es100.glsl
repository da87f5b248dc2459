#version 100
// Hidden/GIDebug/TextureUV: a GI texture shown over the quad it is drawn
// on. "_Decode_HDR".x above 0 decodes RGBM (rgb x x x alpha^y); the colour
// is scaled by 2^"_Exposure" and, with "_ConvertToLinearSpace", turned from
// gamma to linear.

varying highp vec2 xlv_TEXCOORD0;

#ifdef VERTEX
uniform highp mat4 velto_ObjectToWorld;
uniform highp mat4 velto_MatrixVP;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;

void main()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _Decode_HDR;
uniform mediump float _ConvertToLinearSpace;
uniform mediump float _Exposure;

void main()
{
    mediump vec4 texel = texture2D(_MainTex, xlv_TEXCOORD0);
    mediump vec3 colour = texel.rgb;
    if (_Decode_HDR.x > 0.0)
        colour *= _Decode_HDR.x * pow(texel.a, _Decode_HDR.y);
    colour *= exp2(_Exposure);
    if (_ConvertToLinearSpace > 0.0)
        colour = pow(max(colour, vec3(0.0)), vec3(2.2));
    gl_FragColor = vec4(colour, 1.0);
}
#endif
