level 04 #include "shader_nest05.glsl" after 04
