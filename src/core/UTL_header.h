// UTL_header: the common header of the program's own file formats.
// Binary (kind 10000): 'i' (little-endian) or 'a' (big-endian), then the
// version as 4 bytes in that order. Text (kind 10001): an optional UTF-8
// byte-order mark, a line starting 'I' or 'A', the version line
// ("10 version"), and for keyworded formats a line starting with the type
// keyword. The reader is xmap_class::check_file (xmap.cpp); the writer is ouf_open.
// Neither reports a mismatch: callers word their own messages.
#pragma once
#include "xmap.h"

#include <fstream>
#include <string>

// The notice value that means "no notice on the version line".
inline constexpr const char* ouf_no_notice = "no-copyright-string";

// Opens stream on path (made full; the last three characters lower-cased)
// and writes the header; on success the stream stays open after it. When the
// first attempt fails, the path's folder is created and it tries once more;
// then it alerts (mode 1) and returns false.
bool ouf_open(std::ofstream& stream, const std::string& path, int kind, int version,
              const std::string& notice);

// A file that is written (mode 1) or read back (mode 0) with the header.
class io_file {
public:
    // Mode 1: ouf_open with the first version of the list and no notice.
    // Mode 0: maps the whole file and checks the header (no keyword).
    // Returns 1 on success, 0 otherwise (and for any other mode).
    int xmap_io_open(int mode, const std::string& path, int kind, const int* versions);
    void xmap_io_close();

    xmap_class xmap;
    std::ofstream ouf;
    int mode = 0;
};
