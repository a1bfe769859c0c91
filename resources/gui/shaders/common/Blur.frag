// One pass of a blurable component's blur: a Gaussian of standard deviation blurSize / 3 over
// blurSize texels each side, along x where ALONG_X is defined (the texture is "width" texels
// wide), else along y ("height" texels high), its result scaled by "bloom".
uniform sampler2D texture0;
#ifdef ALONG_X
uniform float width;
#define STEP vec2(1.0 / width, 0.0)
#else
uniform float height;
#define STEP vec2(0.0, 1.0 / height)
#endif
uniform float blurSize;
uniform float bloom;
varying vec2 textureCoordinate;

void main()
{
    int reach = int(clamp(floor(blurSize), 0.0, 64.0));
    float sigma = max(blurSize / 3.0, 0.0001);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -reach; i <= reach; ++i)
    {
        float weight = exp(-0.5 * float(i * i) / (sigma * sigma));
        sum += weight * texture2D(texture0, textureCoordinate + float(i) * STEP);
        total += weight;
    }
    gl_FragColor = min(sum / total * bloom, vec4(1.0));
}
