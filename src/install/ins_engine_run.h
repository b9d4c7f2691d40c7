// ins_engine_run: settings of the installation run beyond ins_engine.h.
#pragma once
#include "ins_url_reader.h"
#include "ins_url_signer.h"

// The time-outs and clocks given to every download stage of the next run
// (tests shorten them). Main thread, while no run is going on.
void ins_set_url_timing(const ins_url_timing& timing);
// The hooks given to the download-URL stage of the next download-service run
// (tests shorten its wait). Main thread, while no run is going on.
void ins_set_url_signer_hooks(const ins_url_signer_hooks& hooks);
