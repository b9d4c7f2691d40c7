// The flock(2) lock of a file or folder held by another process: a child
// forked for it takes the lock, says so, and holds it until it is ended by
// its pid (SIGKILL, as a crash or a kill would end a copy of the program).
// Between fork and its end the child makes only system calls. Forked, it
// shares every descriptor of the test, so a lock the test holds stays held
// until the child is ended too.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halden_test {

class lock_holder {
public:
    explicit lock_holder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        const char* const p = path.c_str();
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            const int fd = open(p, O_RDONLY | O_CLOEXEC);
            const char said = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!write(ready[1], &said, 1);
            for (;;) pause();
        }
        close(ready[1]);
        char said = '0';
        if (m_pid > 0 && read(ready[0], &said, 1) == 1) m_held = said == '1';
        close(ready[0]);
    }
    ~lock_holder() { end(); }
    lock_holder(const lock_holder&) = delete;
    lock_holder& operator=(const lock_holder&) = delete;

    // The child took the lock and holds it now.
    bool held() const { return m_held; }
    // Ends the holder at once, as SIGKILL ends a program; waits for it.
    void end()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_held = false;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace halden_test
