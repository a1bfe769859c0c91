// The fixed pipeline's position; the fragment colour shows the batch's uniforms.
#extension GL_ARB_compatibility : enable
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
