// gl_probe_report: opens the main window on the X display, which probes the
// GL driver, and writes the capability report (and any driver notes) to the
// log file given as the first argument, else to standard output. GL options
// ("--force_run", "--no_srgb" ...) go after it. Exit status 0 when the driver
// was accepted, 1 when it was refused or there is no display.
//   scripts/with-display build/gl_probe_report /tmp/gl.txt --num_units=2
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_hooks.h"
#include "window_mgr.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string log_path = "/dev/stdout";
    std::vector<const char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && argv[i][0] != '-')
            log_path = argv[i];
        else
            args.push_back(argv[i]);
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
