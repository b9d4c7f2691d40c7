// ins_records: recording a failure in a pipeline record.
#include "ins_records.h"

#include <unistd.h>

void ins_set_err(ins_err& err, err_code_t code, std::string_view path, int32_t origin,
                 const char* src_file, int32_t src_line)
{
    err.code = code;
    err.path.assign(path);
    err.origin = origin;
    err.src_file = src_file;
    err.src_line = src_line;
}

ins_checksum_data::~ins_checksum_data()
{
    if (fd >= 0) close(fd);
}
