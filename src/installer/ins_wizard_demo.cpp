#include "ins_wizard_demo.h"

#include "BTN_buttons.h"
#include "UTL_http.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "ins_step_fetch.h"

any_get_install_info_net_msgs ins_demo_net_msgs()
{
    any_get_install_info_net_msgs m;
    m.step_title = "Check Servers";
    m.contact_text = "I am contacting";
    m.contact_host = ins_web_host_name(ins_get_web_site());
    m.contact_end = UTL_TRANSLATABLE(" to find a demo server.");
    m.server_text = "I am downloading demo info from %1:server name%.";
    m.percent_text = "I am checking the net for the latest version of Halden 10 right now, and I am "
                     "%1:progress%% done checking.";
    return m;
}

std::string ins_web_host_name(const std::string& address)
{
    const size_t scheme = address.find("://");
    const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t to = address.find('/', from);
    return address.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

demo_done::demo_done(wizard_collection* owner) : wizard_func(owner, "Finish") {}

wizard_target demo_done::go(wizard_screen& screen)
{
    screen.back = nullptr;
    screen.next = wizard_target::quit();
    screen.title = UTL_translate_string("Finshed Web Demo Install");
    if (owner->error_code != err_ok) {
        screen.text = UTL_translate_string(
            UTL_http_is_error_bad_net(owner->error_code)
                ? "There was a problem installing the Halden 10 Demo.  Please check your internet connection and "
                  "try again, or contact Tessaly Research tech support for help."
                : "There was a problem installing the Halden 10 Demo.  Please try the demo installer again later or "
                  "contact Tessaly Research tech support for help.");
        if (BTN_action(500, 300, 150, 0, 1,
                       UTL_translate_string("Contact Support { Click here to go to a web page with contact "
                                            "information for Customer Support."),
                       ""))
            WIN_open_url(UTL_lookup_page_url("/_lookup_10_/installer_support_330.html"));
        screen.text += "\n\n" + UTL_string_sub(UTL_translate_string("(The technical problem was: %1:cryptic error "
                                                                    "message%.)"),
                                               owner->error_text);
    } else {
        screen.text = UTL_string_sub(
            UTL_translate_string("I have finished installing the Halden 10 web demo at: %1:file path%."),
            dest_dir_path);
        screen.buttons.push_back(UTL_translate_string("Fly Halden 10 Now"));
        screen.button_targets.push_back(wizard_target::launch());
    }
    return this;
}

void demo_done::close()
{
    owner->error_code = err_ok;
    owner->error_text.clear();
}

