level 01 #include "shader_nest02.glsl" after 01
