// ins_stage_slots: how the engine and its pipeline stages see a slot: the
// newest version of that file history in sim_info. A slot out of range gives
// null, so a bad slot becomes a failure record in a stage, never a crash.
#pragma once
#include "ins_globals.h"

inline file_version_struct* ins_newest_version(int slot)
{
    if (slot < 0 || size_t(slot) >= sim_info.histories.size()) return nullptr;
    return &sim_info.histories[size_t(slot)].newest();
}
