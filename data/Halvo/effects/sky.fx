// The sky sphere: its texture as it is (times the vertex colour), unlit,
// seen from inside, and without depth writes so that everything of the
// background drawn after it lies in front of it.
texture tex0

technique main
  pass p0
    D3DRS_LIGHTING = FALSE
    D3DRS_ZWRITEENABLE = FALSE
    D3DRS_CULLMODE = D3DCULL_NONE
    D3DTSS_COLOROP[0] = D3DTOP_MODULATE
    D3DTSS_COLORARG1[0] = D3DTA_TEXTURE
    D3DTSS_COLORARG2[0] = D3DTA_DIFFUSE
    D3DTSS_COLOROP[1] = D3DTOP_DISABLE
    D3DSAMP_ADDRESSU[0] = D3DTADDRESS_WRAP
    D3DSAMP_ADDRESSV[0] = D3DTADDRESS_WRAP
    texture[0] = tex0
  end
end
