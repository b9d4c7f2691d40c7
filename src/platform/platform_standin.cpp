#include "platform_standin.h"

help_class help;
int plot_init_lights = 0;
