// Explosion blur: the scene reduced to 512 x 384 (tex0) smeared along the
// lines through the explosion's centre (fx, fy: fractions of the screen from
// the top left), further the further a texel lies from it. SpeedRatio (twice
// the strength, 0..2) sets both the length of the smear and the alpha with
// which the result is laid over the screen.
texture tex0
float SpeedRatio = 0
float fx = 0.5
float fy = 0.5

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
    texture[0] = tex0
    pixelshader = ps_radial
  end
end

glsl ps_radial
void main() {
  vec2 centre = vec2(fx, fy);
  vec2 toCentre = centre - hv_TexCoord0;
  float reach = 0.12 * clamp(SpeedRatio, 0.0, 2.0);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 16; ++i) {
    float t = float(i) / 15.0;
    sum += texture(tex0, hv_TexCoord0 + toCentre * reach * t).rgb;
  }
  h_FragColor = vec4(sum / 16.0, clamp(SpeedRatio * 0.5, 0.0, 1.0) * 0.85);
}
endglsl
