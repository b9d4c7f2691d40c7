// TEX_file_out: how the image writers end a file they wrote through stdio.
#pragma once
#include <cstdio>
#include <string>

// Closes file and returns whether the whole write succeeded (ok and a clean
// close). A failed write must not leave half a picture that passes for the
// real one, so the file goes, but only when it is a regular file: a path
// that named a device stays.
bool TEX_close_output(FILE* file, bool ok, const std::string& path);
