// The machine identifier read in a private network namespace whose
// interfaces the test makes itself, so the answer is known in advance.
#include "UTL_machine_id.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Runs setup (shell commands) and then UTL_get_machine_id in a forked child
// that has a network namespace of its own. Returns "none" when no identifier
// was found, the identifier when one was, or "skip: <reason>".
std::string machine_id_in_namespace(const std::string& setup)
{
    int fds[2];
    if (pipe(fds) != 0) return "skip: no pipe";
    pid_t pid = fork();
    if (pid < 0) return "skip: no fork";
    if (pid == 0) {
        close(fds[0]);
        std::string answer;
        if (unshare(CLONE_NEWNET) != 0) {
            answer = std::string("skip: network namespaces cannot be made here (") + strerror(errno) + ")";
        } else if (!setup.empty() && system(("{ " + setup + "; } >/dev/null 2>&1").c_str()) != 0) {
            answer = "skip: the test interfaces cannot be made here";
        } else {
            std::string id = "untouched";
            answer = UTL_get_machine_id(id) ? id : (id == "untouched" ? "none" : "none, but out changed");
        }
        ssize_t ignored = write(fds[1], answer.data(), answer.size());
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0) answer.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return answer;
}

// One interface of the given name and address: a dummy where the kernel has
// them, else a bridge, whose address can be set just the same.
std::string make_interface(const std::string& name, const std::string& mac)
{
    return "{ ip link add " + name + " type dummy || ip link add " + name + " type bridge; } && " +
           "ip link set " + name + " address " + mac;
}

#define SKIP_OR_EXPECT(expected, answer)                                      \
    do {                                                                      \
        std::string got_ = (answer);                                          \
        if (got_.rfind("skip: ", 0) == 0) GTEST_SKIP() << got_.substr(6);     \
        EXPECT_EQ(expected, got_);                                            \
    } while (0)

} // namespace

TEST(MachineId, OnlyLoopbackGivesNoneAndLeavesOutAlone)
{
    SKIP_OR_EXPECT("none", machine_id_in_namespace(""));
}

TEST(MachineId, FirstNonLoopbackInterfaceWinsInUpperCase)
{
    // lo is listed first, then eth0, then wlan0; neither needs to be up.
    SKIP_OR_EXPECT("00:1A:2B:3C:4D:5E",
                   machine_id_in_namespace(make_interface("eth0", "00:1a:2b:3c:4d:5e") + " && " +
                                           make_interface("wlan0", "02:aa:bb:cc:dd:ee")));
}

TEST(MachineId, LoopbackUpIsStillSkipped)
{
    SKIP_OR_EXPECT("0A:0B:0C:0D:0E:0F",
                   machine_id_in_namespace("ip link set lo up && " +
                                           make_interface("en1", "0a:0b:0c:0d:0e:0f") +
                                           " && ip link set en1 up"));
}
