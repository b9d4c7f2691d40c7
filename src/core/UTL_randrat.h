// UTL_randrat: the random ratios. Start-up fills the table once, with the C
// generator seeded with 1, so every run sees the same 100000 values in
// [0, 0.9999); readers take an entry by a seed of their own and so repeat
// their choices whatever else used the C generator meanwhile.
#pragma once

constexpr int randrat_count = 100000;
extern float randrat[randrat_count]; // written by start-up only; read-only for everyone else
