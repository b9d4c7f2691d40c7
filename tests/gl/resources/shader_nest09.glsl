level 09 #include "shader_nest10.glsl" after 09
