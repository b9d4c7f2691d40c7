// UTL_header: writing the common file header; xmap_class::check_file
// (xmap.cpp) reads it back.
#include "UTL_header.h"

#include "FILE_fd.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"

#include <cctype>
#include <cstdint>

bool ouf_open(std::ofstream& stream, const std::string& path, int kind, int version,
              const std::string& notice)
{
    // Checked before anything else, so an unknown kind leaves the stream and the disk untouched.
    if (kind != file_header_binary && kind != file_header_text) {
        ZAZOVO_alert("Bad ouf_open type!", path, "", "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        return false;
    }
    std::string full = path;
    set_path_to_full(full);
    // Lower-cases the extension of a three-letter type: "Part.STL" becomes "Part.stl". A path of
    // three characters or fewer stays as it is.
    if (full.size() > 3)
        for (size_t i = full.size() - 3; i < full.size(); ++i)
            full[i] = char(std::tolower(static_cast<unsigned char>(full[i])));

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            std::string folder;
            get_path_with_path(folder, path);
            (void)make_folder(folder); // a failure shows in the second attempt
        }
        // The caller's stream, or the one left by the first attempt, may still be open or failed.
        // Opening an open file stream fails, so it is closed first; the second clear drops any
        // error from that close.
        stream.clear();
        if (stream.is_open()) stream.close();
        stream.clear();
        if (kind == file_header_binary) {
            stream.open(full, std::ios::out | std::ios::binary | std::ios::trunc);
            FILE_not_inherited(full);
            // Copied in the machine's own byte order, which on a little-endian machine matches the
            // 'i': version 10 gives 0A 00 00 00.
            int32_t v = version;
            stream.put('i');
            stream.write(reinterpret_cast<const char*>(&v), 4);
        } else {
            stream.open(full, std::ios::out | std::ios::trunc);
            FILE_not_inherited(full);
            // Stays set after the return, so floats the caller writes later also come out in fixed
            // notation.
            stream.setf(std::ios::fixed, std::ios::floatfield);
            stream << "I\n" << version << " version";
            // Follows "version" directly, so a notice needs its own leading blank.
            if (notice != ouf_no_notice) stream << notice;
            stream << "\n";
        }
        // Also catches a failed open, since writing to an unopened stream sets its fail state.
        if (stream.good()) return true;
    }
    ZAZOVO_alert(UTL_translate_string("I could not save the file! Could the directory that the file "
                                        "sits in be missing? Or flagged as READ-ONLY by the operating "
                                        "system? (Windows machines typically do this)."),
                   full,
                   UTL_translate_string("Could the file be flagged as read-only? This happens in "
                                        "Windows if you copy it from a CD!"),
                   UTL_translate_string("Try putting this app in the background and then flag the file "
                                        "as NOT read-only, or creating the folder listed in the path "
                                        "above."),
                   ZAZOVO_alert_notice, UTL_SOURCE_HERE);
    return false;
}

int io_file::xmap_io_open(int mode_, const std::string& path, int kind, const int* versions)
{
    // Kept even when the open fails, because xmap_io_close picks what to close by it.
    mode = mode_;
    // A null list writes version 0.
    if (mode == 1) return ouf_open(ouf, path, kind, versions ? versions[0] : 0, ouf_no_notice) ? 1 : 0;
    if (mode == 0) {
        xmap.retry(path, 0, 0);
        return xmap.check_file(kind, versions, nullptr, nullptr) != 0 ? 1 : 0;
    }
    return 0;
}

void io_file::xmap_io_close()
{
    if (mode == 1)
        ouf.close(); // a failed close leaves the stream's fail state set
    else if (mode == 0)
        xmap.close();
}
