// One pass of a Gaussian blur: a normalised kernel over three sigmas each side, in steps of one
// texel of the source texture, along x where ALONG_X is defined (the texture is "width" texels
// wide), else along y ("height" texels high). The source is premultiplied (as a pass blended
// into a cleared frame buffer leaves it); the result is straight colour for blending with the
// source alpha, its alpha scaled by "glowMultiplier".
uniform sampler2D sourceTexture;
#ifdef ALONG_X
uniform float width;
#define STEP vec2(1.0 / width, 0.0)
#else
uniform float height;
#define STEP vec2(0.0, 1.0 / height)
#endif
uniform float sigma;
uniform float glowMultiplier;
varying vec2 textureCoordinate;

void main()
{
    float s = clamp(sigma, 0.0001, 40.0);
    int reach = int(ceil(3.0 * s));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -reach; i <= reach; ++i)
    {
        float weight = exp(-0.5 * float(i * i) / (s * s));
        sum += weight * texture2D(sourceTexture, textureCoordinate + float(i) * STEP);
        total += weight;
    }
    vec4 blurred = sum / total;
    vec3 colour = blurred.a > 0.0 ? blurred.rgb / blurred.a : vec3(0.0);
    gl_FragColor = vec4(colour, min(blurred.a * glowMultiplier, 1.0));
}
