level 08 #include "shader_nest09.glsl" after 08
