// tex_load_standin: the least of texture loading that start-up calls before
// it is built. TEX_init makes the kill queue (the frame drains it) and
// nothing else; load_texture loads nothing and answers 0. Both note the call
// (standin_calls.h). Texture loading and upload replace this file.
#include "tman.h"

#include "standin_calls.h"

void tman_class::TEX_init()
{
    standin_call("TEX_init");
    TEX_obj::init_texes();
}

int tman_class::load_texture(tex_fail_mode fail_mode, int ref, tex_filter_type flags, int load_time,
                             const std::string& path)
{
    standin_call("load_texture %d %d 0x%x %d %s", fail_mode, ref, flags, load_time, path.c_str());
    return 0;
}
