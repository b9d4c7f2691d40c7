#include "imui_standin.h"

mbar_class mbar;

void BTN_begin_focus_ring()
{
}

void BTN_unfocus_any()
{
}

int BTN_dispatch_to_focus(int, int, int)
{
    return 0;
}

void BTN_zap_boxes(int)
{
}
