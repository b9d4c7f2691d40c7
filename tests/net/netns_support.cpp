/*
 * Runs test code in a forked child with its own network namespace and brings its text back through
 * a pipe. The child enters the namespace, runs the setup commands and then the body, and writes a
 * single answer, be it a result or a reason to skip. The parent reads to the end, then collects
 * the child and marks the answer if it did not exit with 0.
 */
#include "netns_support.h"

#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halden_test {

std::string in_private_netns(const std::string& setup, const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0) return "skip: no pipe";
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "skip: no fork";
    }
    if (pid == 0) {
        close(fds[0]);
        std::string answer;
        if (unshare(CLONE_NEWNET) != 0)
            answer = std::string("skip: network namespaces cannot be made here (") + strerror(errno) + ")";
        else if (!setup.empty() && system(("{ " + setup + "; } >/dev/null 2>&1").c_str()) != 0)
            answer = "skip: the test interfaces cannot be made here";
        else
            answer = body();
        for (size_t done = 0; done < answer.size();) {
            ssize_t n = write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        _exit(0);   // no exit handlers of the parent's test run
    }
    // Without this the parent would hold a write end itself, and its read loop would never see the
    // end of data.
    close(fds[1]);
    std::string answer;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0) answer.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after reading, since a child with an answer larger than the pipe would block
    // in write.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + answer;
    return answer;
}

std::string make_interface(const std::string& name, const std::string& mac)
{
    return "{ ip link add " + name + " type dummy || ip link add " + name + " type bridge; } && " +
           "ip link set " + name + " address " + mac;
}

} // namespace halden_test
