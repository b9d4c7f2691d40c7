/*
 * Pairs each lock question with the text that explains a refusal. The home's lock is taken here
 * through the caller's FILE_lock, on a path built from the preferences folder, while an
 * installation folder's lock is only asked about and never taken.
 */
#include "ins_copy_locks.h"

#include "FILE_paths.h"
#include "UTL_translate.h"

std::string ins_home_lock_path()
{
    // beside the preferences and the list of installations; without HOME in
    // the program's own folder, where the log then goes too
    std::string folder;
    get_OS_abs_path(os_dir_prefs, folder);
    // The name is added without a separator, so the folder must arrive with its trailing '/'.
    return folder + "Halden Installer.lock";
}

err_code_t ins_take_home_lock(FILE_lock& lock)
{
    return lock.take(ins_home_lock_path(), true);
}

std::string ins_already_running_text(const std::string& lock_path)
{
    return "The Halden installer is already running for this user (it holds " + lock_path +
           "), so I did not start a second copy. Use the copy that is open, or start me again once it has "
           "finished.\n";
}

bool ins_folder_is_busy(const std::string& folder)
{
    return FILE_lock_is_busy(folder);
}

std::string ins_folder_busy_text(const std::string& folder)
{
    // The sentence is translated before the folder goes in, since the path would otherwise become
    // part of the lookup key.
    return UTL_string_sub(UTL_translate_string("The folder %1:folder% is being installed or updated by another copy "
                                               "of the installer, so I will not change it now. Please try again "
                                               "once that copy has finished."),
                          folder);
}
