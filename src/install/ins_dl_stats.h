// ins_dl_stats: the download statistics of one installation run, filled by
// the installation run when its pipeline is torn down and reported to
// analytics when the run ends.
#pragma once

struct dl_stats {
    int file_count = 0;
    int chunk_count = 0;
    float total_kb = 0;              // total size in kilobytes
    float download_secs = 0;
    float rate_kbps = 0;             // kilobytes per second
    float rate_deviation_kbps = 0;
    int retry_count = 0;
};
