// ins_failure_page: what every wizard's last page adds after its own failure
// text: the "Contact Support" button and the technical line.
#pragma once
#include "wizard.h"

#include <string>

// Draws the support button (a click opens the support page on the lookup
// host) and appends the technical text to the page's text.
void ins_failure_page_extras(wizard_screen& screen, const std::string& error_text);
