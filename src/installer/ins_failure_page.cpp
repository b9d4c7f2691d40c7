#include "ins_failure_page.h"

#include "BTN_buttons.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "WIN_services.h"

void ins_failure_page_extras(wizard_screen& screen, const std::string& error_text)
{
    if (BTN_action(500, 300, 150, 0, 1,
                   UTL_translate_string("Contact Support { Click here to go to a web page with contact "
                                        "information for Customer Support."),
                   ""))
        WIN_open_url(UTL_lookup_page_url("/_lookup_10_/installer_support_330.html"));
    screen.text += "\n\n" + UTL_string_sub(UTL_translate_string("(The technical problem was: %1:cryptic error "
                                                                "message%.)"),
                                           error_text);
}
