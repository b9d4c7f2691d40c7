// gl_probe_report: opens the main window on the X display, which probes the
// GL driver, and writes the capability report (and any driver notes) to the
// log file given as the first argument, else to standard output. GL options
// ("--force_run", "--no_srgb" ...) go after it. Exit status 0 when the driver
// was accepted, 1 when it was refused or there is no display.
//   scripts/with-display build/gl_probe_report /tmp/gl.txt --num_units=2
//   scripts/with-display build/gl_probe_report --num_units=2 > gl.txt
// Without a file the log is spooled to a temporary file and copied to
// standard output at the end: the log opening standard output a second time
// would write at its own offset, over what the program printed there.
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_hooks.h"
#include "window_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_spool;   // the log's file while the report goes to standard output

void copy_spool_to_stdout()
{
    if (g_spool.empty()) return;
    halden_log_close();
    std::fflush(stdout);
    if (FILE* f = std::fopen(g_spool.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) std::fwrite(buf, 1, n, stdout);
        std::fclose(f);
    }
    std::fflush(stdout);
    (void)std::remove(g_spool.c_str());   // a spool left by a crash is only a stray temp file
    g_spool.clear();
}

// A temporary file for the log; empty when none could be made.
std::string make_spool()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/gl_probe_report.XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    std::string log_path;
    std::vector<const char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && argv[i][0] != '-')
            log_path = argv[i];
        else
            args.push_back(argv[i]);
    }
    if (log_path.empty()) {
        g_spool = make_spool();
        log_path = g_spool.empty() ? "/dev/stdout" : g_spool;
        // a refusal ends the process through quick_exit
        std::atexit(copy_spool_to_stdout);
        std::at_quick_exit(copy_spool_to_stdout);
    }
    cmdline.init_unix(int(args.size()), args.data());
    halden_log_open(log_path);
    halden_log_start();   // a refusal's framed box lands in the file too
    ZAZOVO_set_alert_stop([] { ZAZOVO_setres(0); });
    ZAZOVO_install_hooks();
    ZAZOVO_setres(1);
    ZAZOVO_setres(0);
    halden_log_close();
    return 0;
}
