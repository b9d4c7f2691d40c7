level 06 #include "shader_nest07.glsl" after 06
