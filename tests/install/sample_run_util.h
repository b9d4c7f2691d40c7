// Shared set-up of the in-process installation-run tests: a generated sample
// release in a temporary folder, its manifest read into sim_info with every
// file wanted, and the installation's folders made.
#pragma once
#include "UTL_installer.h"
#include "ins_engine.h"
#include "ins_engine_run.h"
#include "ins_globals.h"
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

inline void prepare_sample_run(const halden_test::temp_dir& dir, const std::string& seed,
                               const std::string& files, int source_kind)
{
    dest_dir_path = dir / "inst/";
    halden_test::make_sample_release(
        {"--generate", dir / "source", "--seed", seed, "--files", files, "--out", dir / "served"});
    halden_test::run_command("cd " + halden_test::shell_quote(dir.path()) +
                             " && unzip -q -o served/10.50r1/directory.txt.zip");
    ASSERT_EQ(0, UTL_read_directory(dir / "directory.txt", sim_info, source_kind));
    sim_info.release_name = "10.50r1";
    set_install_filter(1, 1, 1);
    for (auto& h : sim_info.histories) h.newest().install = 1;
    ASSERT_EQ(err_ok, make_dirs());
    std::string msg;
    install_files_get_error(msg, true); // forget an earlier run's error
}
