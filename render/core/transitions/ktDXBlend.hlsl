/** SHADERDATA
{
    "uid": "ktDXBlend",
    "title": "Blend",
    "easingvisible": true,
    "inputs": []
}
*/
// The incoming slide fades in as the outgoing one fades out.
sampler2D DstTexture : register(s0);
sampler2D SrcTexture : register(s1);
float ktProgressF;
float ktProgressRevF;

float4 Blend(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(DstTexture, uv) * ktProgressF + tex2D(SrcTexture, uv) * ktProgressRevF;
}

technique Blend
{
    pass P0 { PixelShader = compile ps_2_0 Blend(); }
}
