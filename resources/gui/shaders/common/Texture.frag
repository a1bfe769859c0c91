// Draws a premultiplied texture as it is; the fixed pipeline's colour plays no part.
uniform sampler2D texture0;
varying vec2 textureCoordinate;

void main()
{
    gl_FragColor = texture2D(texture0, textureCoordinate);
}
