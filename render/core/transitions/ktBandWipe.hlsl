/** SHADERDATA
{
    "uid": "ktBandWipe",
    "title": "Band wipe",
    "inputs": [
        { "fieldname": "Direction", "type": "float2", "displayname": "Direction", "defaultvalue": "1,0" },
        { "fieldname": "Softness", "type": "float", "displayname": "Softness", "defaultvalue": 0.05,
          "minvalue": 0, "maxvalue": 0.5 },
        { "fieldname": "Bands", "type": "int", "displayname": "Bands", "defaultvalue": 1, "minvalue": 1,
          "maxvalue": 32 },
        { "fieldname": "Reverse", "type": "bool", "displayname": "Reverse", "defaultvalue": false }
    ]
}
*/
// The incoming slide wipes in along Direction, in Bands bands with a soft edge.
sampler2D DstTexture : register(s0);
sampler2D SrcTexture : register(s1);
float ktProgressF;
float2 Direction;
float Softness;
int Bands;
bool Reverse;

float4 BandWipe(float2 uv : TEXCOORD0) : COLOR
{
    float2 d = normalize(Direction);
    float along = dot(uv, abs(d)) / (abs(d.x) + abs(d.y));
    float position = frac(along * max(Bands, 1));
    if (Reverse)
        position = 1.0 - position;
    float edge = ktProgressF * (1.0 + Softness);
    float mixIn = 1.0 - smoothstep(edge - Softness, edge, position);
    return lerp(tex2D(SrcTexture, uv), tex2D(DstTexture, uv), mixIn);
}

technique BandWipe
{
    pass P0 { PixelShader = compile ps_2_0 BandWipe(); }
}
