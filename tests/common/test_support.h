// Small helpers shared by the tests: a private temporary folder, whole-file
// read and write, waits with a limit, children that drop privileges, and
// reading back what the log kept.
// [SECTION] files
// [SECTION] waits
// [SECTION] children
// [SECTION] programs on the search path
// [SECTION] the log
#pragma once
#include "FILE_errors.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace halden_test {

// ---------------------------------------------------------------------------
// [SECTION] files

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

// How many times part occurs in text, overlapping occurrences counted.
int count_of(const std::string& text, const std::string& part);

// Runs a shell command and returns its standard output; for comparing with
// standard tools (md5sum, base64, unzip ...). Fails the test on a non-zero exit.
std::string run_command(const std::string& command);

// A global's value saved when the object is made and put back when it dies,
// however the test ends, so what the test changed never reaches the next one.
template <typename T>
class restore_on_exit {
public:
    explicit restore_on_exit(T& global) : global_(global), saved_(global) {}
    ~restore_on_exit() { global_ = std::move(saved_); }
    restore_on_exit(const restore_on_exit&) = delete;
    restore_on_exit& operator=(const restore_on_exit&) = delete;

private:
    T& global_;
    T saved_;
};

// ---------------------------------------------------------------------------
// [SECTION] waits
// Polls the condition until it holds (true) or the limit passes (false).
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// ---------------------------------------------------------------------------
// [SECTION] children
// Runs fn in a forked child once setup() succeeded there and returns what fn
// answered: ENOSYS when setup failed, ECHILD when the child gave no answer.
err_code_t in_child(const std::function<bool()>& setup, const std::function<err_code_t()>& fn);
// In the child: becomes the user nobody; false when that is not possible.
bool become_nobody();
// in_child(become_nobody, fn): how tests of permission failures run as root.
err_code_t as_nobody(const std::function<err_code_t()>& fn);
// The answers of in_child that mean the child never ran fn as asked.
bool child_could_not_run(err_code_t e);
// Starts the program words[0] (found on PATH) with its arguments and its
// standard output on out_fd. It is killed when the thread that started it
// ends (the test's own thread): a test that dies (an abort, a sanitizer stop)
// leaves no server holding ctest's output. -1 when fork failed.
pid_t start_tied_child(std::vector<std::string> words, int out_fd);
// Runs start() in a forked child that then aborts, as a dying test would;
// true when the process whose id start() answered ends within 30 seconds
// (it is killed otherwise).
bool ends_with_a_dying_test(const std::function<pid_t()>& start);

// ---------------------------------------------------------------------------
// [SECTION] programs on the search path
// A shell script named `name` first on PATH for the object's life. Every call
// appends one line to its call log: each argument in brackets, so an
// argument's blanks and quotes show. Then `body` runs ("exit 0" by default;
// $STUB_LOG names the call log, whose line count is the call's number).
class path_stub {
public:
    explicit path_stub(const std::string& name, const std::string& body = "exit 0");
    ~path_stub();
    path_stub(const path_stub&) = delete;
    path_stub& operator=(const path_stub&) = delete;
    std::vector<std::string> calls() const;   // the lines of the call log
    const std::string& folder() const { return dir_.path(); }

private:
    temp_dir dir_;
    std::string saved_path_;
};

// ---------------------------------------------------------------------------
// [SECTION] the log
// Points the log file at a private file for the object's life, then closes it.
class log_file {
public:
    log_file();
    ~log_file();
    log_file(const log_file&) = delete;
    log_file& operator=(const log_file&) = delete;
    const std::string& path() const { return path_; }
    std::string text() const;   // what the file holds now (the ring is not flushed)

private:
    temp_dir dir_;
    std::string path_;
};

// The lines the log's ring holds now, and how many of them contain needle.
std::vector<std::string> log_lines();
int log_lines_with(const std::string& needle);

} // namespace halden_test
