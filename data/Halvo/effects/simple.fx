// The fallback effect of scene objects: the device's own lighting and
// texture stages, with the object's first texture on stage 0. The render
// passes choose blending, depth and culling; this effect changes none of them.
texture tex0

technique main
  pass p0
    texture[0] = tex0
  end
end
