// See-through strips and ribbons (trails, shots, beams): the first texture
// tinted and faded by the vertex colour, unlit, seen from both sides and
// without depth writes, so that overlapping strips do not cut each other.
// The render pass chooses the blending.
texture tex0

technique main
  pass p0
    D3DRS_LIGHTING = FALSE
    D3DRS_ZWRITEENABLE = FALSE
    D3DRS_CULLMODE = D3DCULL_NONE
    D3DTSS_COLOROP[0] = D3DTOP_MODULATE
    D3DTSS_COLORARG1[0] = D3DTA_TEXTURE
    D3DTSS_COLORARG2[0] = D3DTA_DIFFUSE
    D3DTSS_ALPHAOP[0] = D3DTOP_MODULATE
    D3DTSS_ALPHAARG1[0] = D3DTA_TEXTURE
    D3DTSS_ALPHAARG2[0] = D3DTA_DIFFUSE
    D3DTSS_COLOROP[1] = D3DTOP_DISABLE
    D3DTSS_ALPHAOP[1] = D3DTOP_DISABLE
    D3DSAMP_MAGFILTER[0] = D3DTEXF_LINEAR
    D3DSAMP_MINFILTER[0] = D3DTEXF_LINEAR
    texture[0] = tex0
  end
end
