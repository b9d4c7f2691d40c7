level 03 #include "shader_nest04.glsl" after 03
