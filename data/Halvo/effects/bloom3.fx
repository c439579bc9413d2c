// Bloom, second pass, at the size of the glow image: the glow of the first
// pass (tex0, 256 x 192) toned by the scene's overall brightness, read from
// its 3 x 3 reduction (tex2), so bright scenes glow less. cnst adds to the
// glow's strength (the renderer sets it to 0). While an explosion burns
// (blur = 1) the explosion blur (tex1, its alpha the cover) joins in,
// weighted by its cover. The output's alpha is that cover: the renderer
// enlarges the result over the screen, keeping one minus the cover of what
// is there and adding the result. pixel: the size of a screen pixel in
// texture coordinates (the renderer sets it).
texture tex0
texture tex1
texture tex2
float cnst = 0
float blur = 0
float2 pixel = 0.0009765625 0.0013020833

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
  // A last small blur, as the enlarged image would get a pixel and a half
  // around each screen pixel.
  vec3 glow = vec3(0.0);
  glow += texture(tex0, hv_TexCoord0 + vec2(-1.5, -1.5) * pixel).rgb;
  glow += texture(tex0, hv_TexCoord0 + vec2(1.5, -1.5) * pixel).rgb;
  glow += texture(tex0, hv_TexCoord0 + vec2(-1.5, 1.5) * pixel).rgb;
  glow += texture(tex0, hv_TexCoord0 + vec2(1.5, 1.5) * pixel).rgb;
  glow *= 0.25;
  vec3 average = texture(tex2, vec2(0.5, 0.5)).rgb;
  float brightness = dot(average, vec3(0.299, 0.587, 0.114));
  float strength = clamp(1.25 - brightness, 0.5, 1.25) + cnst;
  vec4 smear = blur > 0.5 ? texture(tex1, hv_TexCoord0) : vec4(0.0);
  h_FragColor = vec4(smear.rgb * smear.a + glow * strength, smear.a);
}
endglsl
