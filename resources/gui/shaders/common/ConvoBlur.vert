// Passes the quad's texture coordinate on; position and colour come from the fixed pipeline.
#extension GL_ARB_compatibility : enable
varying vec2 textureCoordinate;

void main()
{
    textureCoordinate = gl_MultiTexCoord0.xy;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
