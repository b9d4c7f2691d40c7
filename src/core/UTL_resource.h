// UTL_resource: files embedded in the executable, found by name at run time.
// A path "RESOURCE:<name>" stands for the embedded file <name> wherever a
// path is read. The bytes are read-only, live for the whole run, have no
// terminating zero, and may be read from any thread.
#pragma once
#include <string>

// True when path is longer than 8 bytes and begins "RESOURCE:"; the prefix is
// then cut off in place. Otherwise false and path is left alone.
bool UTL_path_is_resource(std::string& path);

// The first byte of the embedded file with that bare name, or null when there
// is none (size is then left as it was). '.' and '-' in the name match '_'.
const void* UTL_resource_get_memory(const std::string& name, int& size);
