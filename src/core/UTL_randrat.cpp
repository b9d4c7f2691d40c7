/*
 * Holds the one definition of the table, zero-filled until start-up writes it.
 */
#include "UTL_randrat.h"

float randrat[randrat_count];
