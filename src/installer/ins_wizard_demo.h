// ins_wizard_demo: the web demo wizard, which installs the free demo from the
// net into a new folder: the agreement, a demo server and the demo's
// manifest from the mirrors, the destination (the simulator's own files, no
// scenery), the installation, and a last page that offers to fly the demo
// or reports what went wrong.
// Main thread only.
#pragma once
#include "ins_step_fetch.h"
#include "wizard.h"

#include <string>

// The wizard's last page. No Back: QUIT in CONTINUE's place, and after a
// success "Fly Halden 10 Now".
class demo_done : public wizard_func {
public:
    explicit demo_done(wizard_collection* owner);

    wizard_target go(wizard_screen& screen) override;
    void close() override;   // leaving the page forgets the wizard's error
};

class demo_install_wizard : public wizard_collection {
public:
    // parent: where Back from the agreement leads (the menu step).
    explicit demo_install_wizard(wizard_func* parent);
};

// The wording of the demo's server check, in English (the step translates
// it when shown); the contact text names the maker's web site as it stands.
any_get_install_info_net_msgs ins_demo_net_msgs();

// The host name of a web address: "http://example.com:80/x" gives
// "example.com:80"; an address without "://" is taken from its start.
std::string ins_web_host_name(const std::string& address);
