/*
 * Turns the error held in a wizard_collection into the text of a wizard's last page. The error
 * code alone decides whether there is a failure to show and which sentence explains it; the error
 * text only supplies the technical line. Both stay set from frame to frame until the page's close
 * clears them.
 */
#include "ins_failure_page.h"

#include "BTN_buttons.h"
#include "UTL_http.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ins_url_service.h"

void ins_failure_page_extras(wizard_screen& screen, const std::string& error_text)
{
    // The call draws the button and also answers whether it was clicked, so it has to run in every
    // frame that shows the page.
    if (BTN_action(500, 300, 150, 0, 1,
                   UTL_translate_string("Contact Support { Click here to go to a web page with contact "
                                        "information for Customer Support."),
                   ""))
        WIN_open_url(UTL_lookup_page_url("/_lookup_10_/installer_support_330.html"));
    screen.text += "\n\n" + UTL_string_sub(UTL_translate_string("(The technical problem was: %1:cryptic error "
                                                                "message%.)"),
                                           error_text);
}

bool ins_failure_page(wizard_screen& screen, const wizard_collection& wizard, const char* net_text,
                      const char* other_text)
{
    if (wizard.error_code == err_ok) return false;
    // a setting nobody made is no passing fault: trying again later cannot mend it
    if (wizard.error_code == make_url_service_err(url_service_no_address))
        screen.text = UTL_translate_string("The installer has no download service address, so it cannot download "
                                           "Halden 10.  Start the installer again with the option "
                                           "--pref:url_service_address=<address> set to the address your "
                                           "supplier gave you.");
    else
        screen.text = UTL_translate_string(UTL_http_is_error_bad_net(wizard.error_code) ? net_text : other_text);
    // This has to follow the assignments above: the extras append to screen.text, and a later
    // assignment would wipe out the technical line.
    ins_failure_page_extras(screen, wizard.error_text);
    return true;
}

void ins_failure_forget(wizard_collection& wizard)
{
    wizard.error_code = err_ok;
    wizard.error_text.clear();
}
