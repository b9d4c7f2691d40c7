// ins_stage_slots: how a pipeline stage sees a slot: the newest version of that
// file history in sim_info. A slot that names no version gives null, so a bad
// slot becomes a failure record in the stage, never a crash.
#pragma once
#include "ins_globals.h"

inline file_version_struct* ins_newest_version(int slot)
{
    if (slot < 0 || size_t(slot) >= sim_info.histories.size()) return nullptr;
    file_history_struct& history = sim_info.histories[size_t(slot)];
    return history.versions.empty() ? nullptr : &history.newest();
}
