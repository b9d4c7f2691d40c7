#include "imui_standin.h"

mbar_class mbar;

void BTN_begin_focus_ring()
{
}

void BTN_unfocus_any()
{
}
