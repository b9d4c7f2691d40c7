// ins_help: the installer's own command-line options, which "--help" prints
// after the engine's general usage text.
#pragma once

extern const char* const ins_help_text;
