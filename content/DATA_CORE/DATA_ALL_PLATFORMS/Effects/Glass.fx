// Glass: a tinted, see-through surface whose edges catch more of the light.
// The shared parameters come from the engine (effect pool); the rest from materials.XML.

const shared float4x4 matWorldViewProjection : WorldViewProjection;
const shared float3 colAmbient;

float4 colTint <string UIName = "Tint";> = {0.55, 0.75, 0.85, 0.5};
float fBrightness <string UIName = "Brightness";> = 1.0;
float fEdge <string UIName = "Edge glow";> = 0.25;

struct VS_OUT
{
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
};

VS_OUT vsmain(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
  VS_OUT o;
  o.pos = mul(pos, matWorldViewProjection);
  o.uv = uv;
  return o;
}

// The scene's ambient light brightens the tint; the edge term rises from the middle of the
// surface (0) to its border (1).
float4 psmain(float2 uv : TEXCOORD0) : COLOR0
{
  float2 d = abs(uv * 2.0 - 1.0);
  float edge = max(d.x, d.y);
  float3 colour = colTint.rgb * (fBrightness + colAmbient) + fEdge * edge * edge;
  return float4(saturate(colour), colTint.a);
}

technique PC_DX9 <string NeedsTangentFrame = "False";>
{
  pass p0
  {
    ZEnable = true;
    ZWriteEnable = false;
    CullMode = None;
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    VertexShader = compile DEBUG_SAFE_VS_3_0 vsmain();
    PixelShader = compile DEBUG_SAFE_PS_3_0 psmain();
  }
}

technique PC_DX9_DEPTH
{
  pass p0
  {
    ZEnable = true;
    ZWriteEnable = true;
    ColorWriteEnable = 0;
    VertexShader = compile DEBUG_SAFE_VS_3_0 vsmain();
    PixelShader = compile DEBUG_SAFE_PS_3_0 psmain();
  }
}
