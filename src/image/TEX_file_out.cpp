/*
 * Folds a failed close into the caller's verdict, then removes the failed file by path.
 */
#include "TEX_file_out.h"

#include <sys/stat.h>

bool TEX_close_output(FILE* file, bool ok, const std::string& path)
{
    // The type is read before fclose, since the descriptor is gone afterwards; a failed fstat
    // keeps the file.
    struct stat st {};
    const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    if (std::fclose(file) != 0) ok = false;
    if (!ok && regular) (void)std::remove(path.c_str());
    return ok;
}
