level 02 #include "shader_nest03.glsl" after 02
