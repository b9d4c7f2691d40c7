level 10 #include "shader_nest11.glsl" after 10
