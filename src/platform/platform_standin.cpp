#include "platform_standin.h"

keys_class keys;
help_class help;
int plot_init_lights = 0;

float WIN_get_double_click_time()
{
    return 0.25f;
}
