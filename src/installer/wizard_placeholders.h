// wizard_placeholders: one-step stand-ins for the wizards start-up chooses,
// each named and built as the wizard it stands for, until that one exists.
#pragma once
#include "wizard.h"

namespace placeholder {

// A wizard of one step whose page names the wizard; CONTINUE reads QUIT.
class stand_in_wizard : public wizard_collection {
public:
    stand_in_wizard(wizard_func* parent, const char* wizard_name);
};

class full_install_wizard : public stand_in_wizard {
public:
    full_install_wizard(wizard_func* parent, int skip_welcome);
    int skip_welcome;
};

} // namespace placeholder
