// Shared by the pipeline stage tests: a manifest of hand-made slots in
// sim_info, the installation folder, queue helpers and forked children.
#pragma once
#include "FILE_errors.h"
#include "UTL_atomic_fifo.h"
#include "UTL_log.h"
#include "UTL_md5.h"
#include "ins_globals.h"
#include "ins_records.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace stage_test {

inline err_code_t os_err(int e) { return make_err(err_domain_errno, e); }

inline std::string md5_of(const std::string& bytes)
{
    md5_context ctx;
    MD5Init(&ctx);
    MD5UpdateWide(&ctx, bytes.data(), int(bytes.size()));
    MD5Final(&ctx);
    return md5_digest_text(ctx);
}

// sim_info and dest_dir_path for one test; both are reset when it ends.
class manifest {
public:
    explicit manifest(const std::string& install_dir = "")
    {
        sim_info.clear();
        dest_dir_path = install_dir;
    }
    ~manifest()
    {
        sim_info.clear();
        dest_dir_path.clear();
    }
    manifest(const manifest&) = delete;
    manifest& operator=(const manifest&) = delete;

    // A history with one version; returns its slot.
    // Its sizes are those of contents.
    int add(const std::string& path, const std::string& contents, int packaging = 0x40)
    {
        const int slot = add_with_md5(path, md5_of(contents), packaging);
        version(slot).installed_kb = version(slot).compressed_kb = float(double(contents.size()) / 1000.0);
        return slot;
    }
    int add_with_md5(const std::string& path, const std::string& md5, int packaging = 0x40)
    {
        file_history_struct history;
        file_version_struct version;
        version.path = path;
        version.wanted_md5 = md5;
        version.packaging = packaging;
        history.versions.push_back(version);
        sim_info.histories.push_back(history);
        return int(sim_info.histories.size() - 1);
    }
    file_version_struct& version(int slot) { return sim_info.histories[size_t(slot)].newest(); }
};

// Part files anywhere below folder.
inline int part_files_in(const std::string& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(".halden-part-", 0) == 0) ++n;
    return n;
}

// Reads one record with a generous time-out; null when none came.
template <class T>
std::unique_ptr<std::remove_pointer_t<T>> take(UTL_atomic_fifo<T>& queue, int ms = 60000)
{
    T item = nullptr;
    if (!queue.read(item, ms)) return nullptr;
    return std::unique_ptr<std::remove_pointer_t<T>>(item);
}

using halden_test::in_child;

// The log ring's text from here on.
class log_watch {
public:
    log_watch()
    {
        halden_log_stop();
        halden_log_start();
    }
    ~log_watch() { halden_log_stop(); }
    std::string text() const
    {
        std::string all;
        for (auto& l : halden_test::log_lines()) all += l + "\n";
        return all;
    }
};

// A loopback port that refuses connections: bound once, then released.
inline int refused_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return 0;
    }
    close(s);
    return ntohs(a.sin_port);
}

inline std::string refused_base()
{
    return "http://127.0.0.1:" + std::to_string(refused_port()) + "/";
}

} // namespace stage_test
