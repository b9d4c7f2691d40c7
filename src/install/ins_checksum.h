// ins_checksum: the installation checksum. Before the choice of files can
// compare an installation with a manifest, every wanted entry needs its
// installed checksum: the MD5 of the file on disk, or "NONE" when it is
// missing. The checksum step calls checksum_directory once a frame; the work
// runs on the checksum stages' threads and the main thread never blocks.
// Main thread only.
#pragma once
#include "FILE_errors.h"

#include <string>

// One step of the scan. next is the first entry not yet requested (start it at
// 0); existence_only non-zero takes a present file to have the wanted
// contents without reading it; progress gets the share of entries requested.
// Returns 0 running, 1 done (the stages are gone), 2 stopped on an error (the
// stages remain until checksum_directory_kill).
int checksum_directory(int& next, int existence_only, float& progress);
// Waits for every outstanding result, then destroys the stages and queues.
// Nothing happens when no scan runs.
void checksum_directory_kill();
// As checksum_directory_kill, but the scan stops early: requests not yet read
// are answered as cancelled and a file being hashed is left between two of
// its blocks, so the wait is short whatever the file sizes. Entries not
// answered keep what they held. For a scan whose results are not wanted.
void checksum_directory_stop();
// The last scan error of this run of the program (0: none) and the full path of
// the file that could not be read. Only checksum_reset clears them.
err_code_t checksum_get_error(std::string& msg);
// Stops a running scan and forgets the last error: as at start-up (tests).
void checksum_reset();
