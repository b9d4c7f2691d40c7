level 07 #include "shader_nest08.glsl" after 07
