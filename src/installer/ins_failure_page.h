// ins_failure_page: what every wizard's last page shows after a failure: its
// own text for a network failure or any other, the "Contact Support" button
// and the technical line; and the error forgotten when the page is left.
#pragma once
#include "wizard.h"

#include <string>

// Draws the support button (a click opens the support page on the lookup
// host) and appends the technical text to the page's text.
void ins_failure_page_extras(wizard_screen& screen, const std::string& error_text);

// When the wizard met a failure: the page's text is net_text for a network
// failure, the setting to make when no download service address is set,
// else other_text (both English; translated here), then the extras
// above. False, with nothing drawn, when it met none.
bool ins_failure_page(wizard_screen& screen, const wizard_collection& wizard, const char* net_text,
                      const char* other_text);

// A last page's close: a later pass through the wizard starts clean.
void ins_failure_forget(wizard_collection& wizard);
