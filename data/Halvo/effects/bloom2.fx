// Bloom, first pass: the scene reduced to 256 x 192 (tex0) becomes the glow
// image: only what is brighter than a threshold is kept, spread over a few
// texels around it by a small Gaussian, so bright parts gain a soft halo.
// The Gaussian is drawn in two passes, 7 taps 1.5 texels apart each: across
// (p0: tex0 into the work texture, tex1) and down (p1: tex1 back into tex0's
// texture), 14 texture reads a texel instead of 49.
texture tex0
texture tex1
float threshold = 0.55
float gain = 2.2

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
    pixelshader = ps_across
  end
  pass p1
    D3DRS_ALPHABLENDENABLE = FALSE
    D3DRS_ZENABLE = FALSE
    D3DRS_ZWRITEENABLE = FALSE
    D3DRS_CULLMODE = D3DCULL_NONE
    D3DRS_LIGHTING = FALSE
    D3DSAMP_ADDRESSU[1] = D3DTADDRESS_CLAMP
    D3DSAMP_ADDRESSV[1] = D3DTADDRESS_CLAMP
    D3DSAMP_MAGFILTER[1] = D3DTEXF_LINEAR
    D3DSAMP_MINFILTER[1] = D3DTEXF_LINEAR
    D3DSAMP_MIPFILTER[1] = D3DTEXF_NONE
    texture[1] = tex1
    pixelshader = ps_down
  end
end

glsl ps_across
vec3 Bright(vec2 uv) {
  vec3 c = texture(tex0, uv).rgb;
  return max(c - vec3(threshold), vec3(0.0)) * gain;
}
void main() {
  vec2 texel = 1.0 / vec2(textureSize(tex0, 0));
  vec3 sum = vec3(0.0);
  float total = 0.0;
  // (about 18 screen pixels of reach at 1024 x 768)
  for (int x = -3; x <= 3; ++x) {
    float w = exp(-float(x * x) / 6.0);
    sum += Bright(hv_TexCoord0 + vec2(float(x) * texel.x * 1.5, 0.0)) * w;
    total += w;
  }
  h_FragColor = vec4(sum / total, 1.0);
}
endglsl

glsl ps_down
void main() {
  vec2 texel = 1.0 / vec2(textureSize(tex1, 0));
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int y = -3; y <= 3; ++y) {
    float w = exp(-float(y * y) / 6.0);
    sum += texture(tex1, hv_TexCoord0 + vec2(0.0, float(y) * texel.y * 1.5)).rgb * w;
    total += w;
  }
  h_FragColor = vec4(sum / total, 1.0);
}
endglsl
