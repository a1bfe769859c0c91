// Does not compile: the program stands for one whose shader fails.
void main()
{
    gl_FragColor = undeclared_colour;
}
