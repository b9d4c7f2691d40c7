// UTL_TRANSLATABLE on its own, for a file that marks texts but translates
// none itself and must not stand on the language table (which reads its
// tables through xmap).
#pragma once

// Marks an English text that is translated later through a variable (a table
// of texts, for instance), so the check for missing translations finds it.
// It is the text itself.
#define UTL_TRANSLATABLE(text) text
