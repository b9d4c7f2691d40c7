// chooser_standin: the in-window chooser until the toolkit's lists and
// fields land. It shows nothing and answers "cancelled", noting the call
// (standin_calls.h) and logging it, so a folder request without a desktop
// dialog ends as a cancel the user can retry. The chooser replaces this file.
#include "BTN_chooser.h"

#include "UTL_log.h"
#include "standin_calls.h"

int LIN_WIN_installer_folder_chooser(int open_save, file_type_t type, std::string* path)
{
    const char* start = path ? path->c_str() : "";
    standin_call("LIN_WIN_installer_folder_chooser %d %d %s", open_save, int(type), start);
    halden_log_write(halden_log_warn, "UI", "The in-window chooser is not built yet: no path chosen from '%s'.", start);
    return 0;
}
