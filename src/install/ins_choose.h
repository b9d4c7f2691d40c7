// ins_choose: the choice of files to fetch. Once the checksum scan has given
// every wanted entry its installed checksum, each entry's newest version gets
// its install flag (fetch and write it), its delete flag (remove the installed
// file) or neither, and its progress start: the share of the installation's
// size that lies before it. Main thread only.
#pragma once

// The final decision when a run starts. With ask non-zero, a file the user has
// modified (its checksum matches no version of its entry) is put to the user
// with select_alert. Returns 1 when every entry is decided, 0 when the user
// cancelled the whole installation (the run must not start).
int choose_files(int ask);

// Decides every entry without asking and without looking at older versions,
// then fills the settings' four size counters.
void recalc_disk_sizes();
