/*
 * Defines the one shared help object, whose per-screen reset does nothing.
 */
#include "platform_standin.h"

help_class help;
