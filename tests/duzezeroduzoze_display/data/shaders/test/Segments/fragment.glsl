// Uses every uniform the segment batches receive, so that none is optimised away.
uniform float segments[128];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

void main()
{
    float sum = 0.0;
    for (int i = 0; i < 128; ++i)
        sum += segments[i];
    gl_FragColor = vec4(fract(sum), float(nb_segments) / 64.0, (width + total_width + offset_x + height) / 4096.0,
                        float(iter) / 255.0);
}
