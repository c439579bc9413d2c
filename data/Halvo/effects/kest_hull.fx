// The player's ship: lit by the device like simple.fx, but painted by the
// vertex colours (diffuse and ambient from the vertices), so one plating
// texture serves every colour of the hull.
texture tex0

technique main
  pass p0
    D3DRS_DIFFUSEMATERIALSOURCE = D3DMCS_COLOR1
    D3DRS_AMBIENTMATERIALSOURCE = D3DMCS_COLOR1
    texture[0] = tex0
  end
end
