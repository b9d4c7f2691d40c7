level 05 #include "shader_nest06.glsl" after 05
