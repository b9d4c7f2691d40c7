// ins_dl_stats: the download statistics of one installation run, filled by
// the installation run when its pipeline is torn down and reported to
// analytics when the run ends. The one definition of the record: the run and
// the analytics recorder both include this header.
#pragma once

struct dl_stats {
    int file_count = 0;
    int chunk_count = 0;             // results read
    float total_kb = 0;              // compressed kilobytes installed
    float download_secs = 0;
    float rate_kbps = 0;             // kilobytes per second, pooled over the servers
    float rate_deviation_kbps = 0;
    int retry_count = 0;
};
