// Runs a piece of a test in a forked child that has a network namespace of
// its own, so the machine's interfaces (and so its machine identifier) are
// the ones the test makes. Only loopback exists at first, down.
#pragma once
#include <functional>
#include <string>

namespace halden_test {

// Runs the shell commands of setup (may be empty), then body, in the child,
// and returns body's text. Returns "skip: <reason>" when the namespace or
// the interfaces cannot be made here. The child must not rely on GoogleTest
// checks: whatever the parent should check goes into the returned text.
std::string in_private_netns(const std::string& setup, const std::function<std::string()>& body);

// Shell commands making one interface of that name and hardware address: a
// dummy where the kernel has them, else a bridge.
std::string make_interface(const std::string& name, const std::string& mac);

} // namespace halden_test

// In a test: skips on "skip: ..." and otherwise binds the text to the name.
#define NETNS_RESULT(name, expr)                                                       \
    const std::string name = (expr);                                                  \
    if (name.rfind("skip: ", 0) == 0) GTEST_SKIP() << name.substr(6)
