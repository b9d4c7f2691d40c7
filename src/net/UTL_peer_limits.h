// UTL_peer_limits: how many bytes a peer may make us take. Every byte count a
// peer controls (a body, an announced length, an archive entry's size and the
// bytes it inflates to) is bounded while it arrives or inflates, never checked
// after the fact: by the release's manifest for a file and its download, by
// the caps below for what no manifest describes. Memory stays flat and the
// disk holds at most what the release needs.
// [SECTION] the caps
// [SECTION] sizes from the manifest
// [SECTION] counting as bytes arrive
#pragma once
#include "FILE_errors.h"

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] the caps
// Each well above the largest real one.

constexpr int64_t UTL_cap_server_list = int64_t(1) << 20;        // real lists are a few kilobytes
constexpr int64_t UTL_cap_manifest_archive = int64_t(256) << 20; // the manifest's zip as fetched
constexpr int64_t UTL_cap_manifest = int64_t(1) << 30;           // the catalogue inflated from it
constexpr int64_t UTL_cap_service_answer = int64_t(4) << 20;     // a download-URL service's answer
constexpr int64_t UTL_cap_answer = int64_t(1) << 20;             // any other answer kept in memory

// A peer sent or announced more than its cap: for a file of the release, a
// bad download of that file, asked for again like a damaged archive.
constexpr err_code_t UTL_err_too_long = make_own_err(own_peer_too_long);
// An archive entry announces another size than the manifest gives its file.
constexpr err_code_t UTL_err_wrong_size = make_own_err(own_peer_wrong_size);

// ---------------------------------------------------------------------------
// [SECTION] sizes from the manifest

// The byte counts a size of the manifest allows. The manifest gives
// kilobytes of 1000 bytes with three decimals, kept as a float: a byte and a
// few parts in a million either way are rounding, not another file.
struct UTL_size_range {
    int64_t least = 0;
    int64_t most = 0;
    bool holds(uint64_t bytes) const
    {
        return int64_t(bytes) >= least && bytes <= uint64_t(most);
    }
};
UTL_size_range UTL_manifest_size(double kilobytes);

// The most a download of entries files may bring, whose compressed sizes add
// up to kilobytes and whose names to name_bytes: their data and, for an
// archive, each entry's two headers and the archive's closing records.
int64_t UTL_download_cap(double kilobytes, size_t entries, size_t name_bytes);

// ---------------------------------------------------------------------------
// [SECTION] counting as bytes arrive

// Bytes of one body against its cap. take() is false once they would pass
// it: the caller refuses that piece (libcurl then ends the transfer), and
// passed() tells a refusal for length from other write failures.
class UTL_peer_count {
public:
    explicit UTL_peer_count(int64_t cap = 0) : m_cap(cap) {}
    void restart(int64_t cap)
    {
        m_cap = cap;
        m_bytes = 0;
        m_passed = false;
    }
    bool take(size_t bytes)
    {
        if (m_bytes + int64_t(bytes) > m_cap) {
            m_passed = true;
            return false;
        }
        m_bytes += int64_t(bytes);
        return true;
    }
    int64_t cap() const { return m_cap; }
    int64_t bytes() const { return m_bytes; }
    bool passed() const { return m_passed; }

private:
    int64_t m_cap;
    int64_t m_bytes = 0;
    bool m_passed = false;
};
