// Ship hulls whose colour scheme lives in their vertex colours: the device's
// lights shade the vertex colours (diffuse and ambient material from the
// vertices) over the first texture, which adds the panel detail.
texture tex0

technique main
  pass p0
    D3DRS_DIFFUSEMATERIALSOURCE = D3DMCS_COLOR1
    D3DRS_AMBIENTMATERIALSOURCE = D3DMCS_COLOR1
    D3DTSS_COLOROP[0] = D3DTOP_MODULATE
    D3DTSS_COLORARG1[0] = D3DTA_TEXTURE
    D3DTSS_COLORARG2[0] = D3DTA_DIFFUSE
    texture[0] = tex0
  end
end
