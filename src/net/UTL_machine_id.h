// UTL_machine_id: the machine identifier that analytics sends as its client
// id: the hardware address of the first non-loopback network interface, as
// six upper-case hexadecimal pairs separated by colons ("00:1A:2B:3C:4D:5E").
// Read anew on every call, nothing cached; no state, any thread.
#pragma once
#include <string>

// True with out set when an address was found; false with out unchanged.
// Diagnostics go to standard output and the log file.
bool GetMACAddressLIN(std::string& out);

// What every user calls: the same answer as GetMACAddressLIN.
bool UTL_get_machine_id(std::string& out);
