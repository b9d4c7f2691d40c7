// ins_checksum_stages: reading installed files and hashing them.
#include "ins_checksum_stages.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_log.h"
#include "UTL_md5.h"
#include "UTL_thread.h"
#include "ins_globals.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr err_code_t k_no_such_file = make_err(err_domain_errno, ENOENT);
constexpr err_code_t k_invalid = make_err(err_domain_errno, EINVAL);
constexpr err_code_t k_cancelled = make_err(err_domain_errno, ECANCELED);

file_version_struct& version_of(int32_t slot)
{
    return sim_info.histories[size_t(slot)].newest();
}

std::string full_path_of(int32_t slot)
{
    return dest_dir_path + version_of(slot).path;
}

// Opens the file at real (a path already resolved) for the calculator
// (data->fd); data is untouched on failure.
err_code_t open_for_digest(const std::string& real, ins_checksum_data* data)
{
    // Non-blocking, so a named pipe planted at the path cannot stall the scan.
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return make_errno();
    struct stat st;
    err_code_t code = err_ok;
    if (fstat(fd, &st) != 0) code = make_errno();
    // a folder (one of an earlier release, say), pipe, device or socket holds
    // no release file: counted as missing, so the run puts the real file in
    // its place
    else if (!S_ISREG(st.st_mode)) code = make_err(err_domain_errno, EINVAL);
    if (code) {
        close(fd);
        return code;
    }
    data->fd = fd;
    return err_ok;
}

// Feeds everything from fd to its end into ctx; a stop of the scan ends it
// between two blocks.
err_code_t stream_digest(int fd, md5_context* ctx, const std::atomic<int32_t>& cancelled)
{
    thread_local std::unique_ptr<char[]> block(new char[ins_checksum_block]);
    for (;;) {
        if (cancelled.load()) return k_cancelled;
        ssize_t n = read(fd, block.get(), ins_checksum_block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return make_errno();
        if (n == 0) return err_ok;
        MD5UpdateWide(ctx, block.get(), int(n));
    }
}

} // namespace

ins_checksum_reader::ins_checksum_reader(UTL_atomic_fifo<ins_checksum_req*>* in,
                                         UTL_atomic_fifo<ins_checksum_data*>* out)
    : UTL_fifo_processor(1, in, out, nullptr, "Checksum Reader")
{
}

float ins_checksum_reader::process(ins_checksum_req* const& request, ins_checksum_data*& out)
{
    std::unique_ptr<ins_checksum_req> req(request);
    auto data = std::make_unique<ins_checksum_data>();
    data->slot = req->slot;
    data->existence_only = req->existence_only;
    const std::string full = full_path_of(req->slot);
    if (is_cancelled()) {
        INS_FAIL(data->err, k_cancelled, full, ins_origin_local);
        out = data.release();
        return 0;
    }

    std::string target;
    if (data->existence_only) {
        data->present = file_exists(full) ? 1 : 0;
        out = data.release();
        return 0;
    }
    // A file in a folder found missing earlier in this scan is missing too:
    // a fresh install would otherwise look for each of its files in turn.
    const std::string_view folder(full.data(), full.rfind('/') + 1);
    if (!m_missing_folder.empty() && folder == m_missing_folder) {
        out = data.release();
        return 0;
    }
    const std::string real = path_to_full_helper(full); // letter case repaired once
    // Missing even after the repair: the link test and the open would only
    // repair it again and fail. A file of an earlier release where this
    // path wants a folder (ENOTDIR) leaves it missing too.
    struct stat st;
    if (lstat(real.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const size_t cut = real.rfind('/');
        if (errno == ENOENT && cut != std::string::npos && cut > 0 &&
            lstat(real.substr(0, cut).c_str(), &st) != 0 && errno == ENOENT)
            m_missing_folder = folder;
        out = data.release();
        return 0;
    }
    if (is_sim_link(real, &target)) {
        // never followed: a link's checksum is that of its target text
        data->data.assign(target.begin(), target.end());
        data->present = 1;
    } else {
        err_code_t code = open_for_digest(real, data.get());
        if (!code) {
            data->present = 1;
        } else if (code == make_err(err_domain_errno, EACCES) || code == make_err(err_domain_errno, EPERM)) {
            // A file of ours that we may not read is not the release's: it is
            // installed again (the writer replaces it by name, without opening
            // it), and no later scan is stopped by it.
            halden_log_write(halden_log_error, "INS", "%s cannot be checked: %s; it is installed again",
                             full.c_str(), error_str(code).c_str());
            data->present = 1;
            data->unreadable = 1;
        } else if (code != k_no_such_file && code != k_invalid) {
            INS_FAIL(data->err, code, full, ins_origin_local); // missing is no error
        }
    }
    out = data.release();
    return 0;
}

ins_checksum_calc::ins_checksum_calc(UTL_atomic_fifo<ins_checksum_data*>* in,
                                     UTL_atomic_fifo<ins_checksum_result*>* out)
    : UTL_fifo_processor(std::clamp(UTL_count_processors(), 1, 8), in, out, nullptr,
                         "Checksum calc")
{
}

float ins_checksum_calc::process(ins_checksum_data* const& in, ins_checksum_result*& out)
{
    std::unique_ptr<ins_checksum_data> data(in);
    auto result = std::make_unique<ins_checksum_result>();
    result->slot = data->slot;
    result->err = data->err;
    if (!data->err.code) {
        file_version_struct& version = version_of(data->slot);
        std::string sum = "NONE";
        err_code_t code = err_ok;
        if (data->present) {
            if (data->existence_only) {
                sum = version.wanted_md5;
            } else if (data->unreadable) {
                sum = "UNREADABLE"; // present, and never the wanted sum
            } else {
                md5_context ctx;
                MD5Init(&ctx);
                if (data->fd >= 0) code = stream_digest(data->fd, &ctx, cancel_flag());
                else MD5UpdateWide(&ctx, data->data.data(), int(data->data.size()));
                MD5Final(&ctx);
                sum = md5_digest_text(ctx);
            }
        }
        if (code) {
            // a read that failed half-way: the version is left as it was
            INS_FAIL(result->err, code, full_path_of(data->slot), ins_origin_local);
        } else {
            version.installed_md5 = sum;
            version.up_to_date = sum == version.wanted_md5 ? 1 : 0;
        }
    }
    out = result.release();
    return 0;
}
