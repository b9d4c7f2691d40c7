// UTL_source_loc: where in this code an alert or an error line comes from,
// as the user and the log see it: the source file's base name and the line.
// The base name is cut at compile time, so no build path reaches the output.
//
//   ZAZOVO_alert(title, text, "", "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
#pragma once

// The part of path after its last '/'.
consteval const char* UTL_source_base_name(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') base = p + 1;
    return base;
}

// The file and line arguments of an alert or error line raised here.
#define UTL_SOURCE_FILE UTL_source_base_name(__FILE__)
#define UTL_SOURCE_HERE UTL_SOURCE_FILE, __LINE__
