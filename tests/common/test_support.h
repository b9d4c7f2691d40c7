// Small helpers shared by the tests: a private temporary folder and whole-file
// read and write.
#pragma once
#include <string>

namespace halden_test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object dies. path() ends in '/'.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Runs a shell command and returns its standard output; for comparing with
// standard tools (md5sum, base64, unzip ...). Fails the test on a non-zero exit.
std::string run_command(const std::string& command);

} // namespace halden_test
