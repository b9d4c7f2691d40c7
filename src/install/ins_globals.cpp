// ins_globals: the one definition of each global the wizards and the engine
// share, and the run's private temporary folder: made at start-up, removed at
// a normal exit or by the orderly shut-down, and never by a forked child.
#include "ins_globals.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_http.h"

#include <cstdlib>
#include <sys/resource.h>
#include <memory>
#include <new>
#include <unistd.h>

ins_version_list::older_block* ins_version_list::older_block::make(uint32_t capacity)
{
    void* raw = ::operator new(sizeof(older_block) + capacity * sizeof(file_version_struct));
    return new (raw) older_block{0, capacity};
}

void ins_version_list::older_block::destroy(older_block* block)
{
    std::destroy_n(block->items(), block->count);
    ::operator delete(block);
}

ins_version_list::ins_version_list(const ins_version_list& other)
    : m_newest(other.m_newest), m_older(other.m_older)
{
    if (!other.m_older || other.m_older == empty_marker()) return;
    m_older = older_block::make(other.m_older->count);
    std::uninitialized_copy_n(other.m_older->items(), other.m_older->count, m_older->items());
    m_older->count = other.m_older->count;
}

ins_version_list::ins_version_list(ins_version_list&& other) noexcept
    : m_newest(std::move(other.m_newest)), m_older(other.m_older)
{
    other.m_older = empty_marker();
}

ins_version_list& ins_version_list::operator=(const ins_version_list& other)
{
    if (this != &other) *this = ins_version_list(other);
    return *this;
}

ins_version_list& ins_version_list::operator=(ins_version_list&& other) noexcept
{
    if (this != &other) {
        drop_older();
        m_newest = std::move(other.m_newest);
        m_older = other.m_older;
        other.m_older = empty_marker();
    }
    return *this;
}

ins_version_list& ins_version_list::operator=(std::initializer_list<file_version_struct> versions)
{
    clear();
    for (const file_version_struct& v : versions) push_back(v);
    return *this;
}

void ins_version_list::push_back(file_version_struct v)
{
    if (m_older == empty_marker()) {
        m_older = nullptr;
    } else {
        if (!m_older || m_older->count == m_older->capacity) {
            const uint32_t count = m_older ? m_older->count : 0;
            older_block* grown = older_block::make(count ? 2 * count : 1);
            if (m_older) {
                std::uninitialized_move_n(m_older->items(), count, grown->items());
                grown->count = count;
                older_block::destroy(m_older);
            }
            m_older = grown;
        }
        new (m_older->items() + m_older->count) file_version_struct(std::move(m_newest));
        ++m_older->count;
    }
    m_newest = std::move(v);
}

void ins_version_list::clear()
{
    drop_older();
    m_newest = file_version_struct();
}

void ins_version_list::drop_older()
{
    if (m_older && m_older != empty_marker()) older_block::destroy(m_older);
    m_older = empty_marker();
}

sim_info_struct sim_info;
stg_class stg;

void ins_set_beta(int beta)
{
    stg.beta = beta;
    UTL_http_set_beta(beta != 0);
}
UTL_server_info_list server_list;
std::string dest_dir_path;
std::string temp_path;
ins_analytics_recorder* g_analytics = nullptr;
std::string cmd_line_path;
std::vector<std::string> all_corvanes;
std::string launch_app_name;
int go_scenery = 0;
int foce_update_after_scenery = 0;
int current_disk = -2;
int want_file_disk = 0;

namespace {

pid_t temp_owner = 0; // a forked child that exits must not remove the parent's folder

void remove_at_exit() { ins_temp_path_remove(); }

} // namespace

std::string ins_system_temp_folder()
{
    std::string base;
    get_OS_abs_path(os_dir_temp, base);
    return base;
}

err_code_t ins_temp_path_setup()
{
    std::string pattern = ins_system_temp_folder() + "halden-installer-XXXXXX";
    if (!mkdtemp(pattern.data())) return make_errno(); // mkdtemp makes it 0700
    ins_temp_path_remove(); // a second set-up replaces the first folder
    temp_path = pattern + "/";
    if (temp_owner == 0) {
        std::atexit(remove_at_exit);
        std::at_quick_exit(remove_at_exit); // the stop alert's way out
    }
    temp_owner = getpid();
    return err_ok;
}

void ins_temp_path_remove()
{
    if (temp_path.empty() || temp_owner != getpid()) return;
    (void)recursive_delete_folder(temp_path); // what cannot go stays in the system's temp folder
    temp_path.clear();
}

void ins_raise_file_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
}
