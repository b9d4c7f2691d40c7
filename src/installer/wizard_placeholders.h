// wizard_placeholders: one-step stand-ins for the wizards start-up chooses,
// each named and built as the wizard it stands for, until that one exists.
#pragma once
#include "wizard.h"

#include <string>

namespace placeholder {

// A wizard of one step whose page names the wizard; CONTINUE reads QUIT.
class stand_in_wizard : public wizard_collection {
public:
    stand_in_wizard(wizard_func* parent, const char* wizard_name);
};

class net_update_wizard : public stand_in_wizard {
public:
    net_update_wizard(std::string install_path, wizard_func* parent, int demo);
    std::string install_path;
    int demo;
};

class full_install_wizard : public stand_in_wizard {
public:
    full_install_wizard(wizard_func* parent, int skip_welcome);
    int skip_welcome;
};

class main_menu_existing_install_wizard : public stand_in_wizard {
public:
    main_menu_existing_install_wizard();
};

class main_menu_brand_new_wizard : public stand_in_wizard {
public:
    main_menu_brand_new_wizard();
};

} // namespace placeholder
