// Bloom, second pass: the glow image enlarged to the screen (tex0) is added
// to the copy of the scene (tex1). The scene's overall brightness, read from
// its 3 x 3 reduction (tex2), tones the glow down in bright scenes. cnst adds
// to the glow's strength (the renderer sets it to 0).
texture tex0
texture tex1
texture tex2
float cnst = 0

technique main
  pass p0
    D3DRS_ALPHABLENDENABLE = FALSE
    D3DRS_ZENABLE = FALSE
    D3DRS_ZWRITEENABLE = FALSE
    D3DRS_CULLMODE = D3DCULL_NONE
    D3DRS_LIGHTING = FALSE
    D3DSAMP_ADDRESSU[0] = D3DTADDRESS_CLAMP
    D3DSAMP_ADDRESSV[0] = D3DTADDRESS_CLAMP
    D3DSAMP_MAGFILTER[0] = D3DTEXF_LINEAR
    D3DSAMP_MINFILTER[0] = D3DTEXF_LINEAR
    D3DSAMP_MIPFILTER[0] = D3DTEXF_NONE
    D3DSAMP_ADDRESSU[1] = D3DTADDRESS_CLAMP
    D3DSAMP_ADDRESSV[1] = D3DTADDRESS_CLAMP
    D3DSAMP_MAGFILTER[1] = D3DTEXF_POINT
    D3DSAMP_MINFILTER[1] = D3DTEXF_POINT
    D3DSAMP_MIPFILTER[1] = D3DTEXF_NONE
    D3DSAMP_ADDRESSU[2] = D3DTADDRESS_CLAMP
    D3DSAMP_ADDRESSV[2] = D3DTADDRESS_CLAMP
    D3DSAMP_MAGFILTER[2] = D3DTEXF_LINEAR
    D3DSAMP_MINFILTER[2] = D3DTEXF_LINEAR
    D3DSAMP_MIPFILTER[2] = D3DTEXF_NONE
    texture[0] = tex0
    texture[1] = tex1
    texture[2] = tex2
    pixelshader = ps_composite
  end
end

glsl ps_composite
void main() {
  vec2 texel = 1.0 / vec2(textureSize(tex0, 0));
  // A last small blur hides the blocks of the enlarged 256 x 192 image.
  vec3 glow = vec3(0.0);
  glow += texture(tex0, hv_TexCoord0 + vec2(-1.5, -1.5) * texel).rgb;
  glow += texture(tex0, hv_TexCoord0 + vec2(1.5, -1.5) * texel).rgb;
  glow += texture(tex0, hv_TexCoord0 + vec2(-1.5, 1.5) * texel).rgb;
  glow += texture(tex0, hv_TexCoord0 + vec2(1.5, 1.5) * texel).rgb;
  glow *= 0.25;
  vec3 average = texture(tex2, vec2(0.5, 0.5)).rgb;
  float brightness = dot(average, vec3(0.299, 0.587, 0.114));
  float strength = clamp(1.25 - brightness, 0.5, 1.25) + cnst;
  vec3 scene = texture(tex1, hv_TexCoord0).rgb;
  h_FragColor = vec4(min(scene + glow * strength, vec3(1.0)), 1.0);
}
endglsl
