// Sockets against real peers on the loopback interface.
#include "LorqSocket.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using halden_test::eventually;

// In network order, the form Connect takes and remote_address reports; local_address is in host
// order instead.
const unsigned long loopback = htonl(INADDR_LOOPBACK);

// Listeners here ask for port 0 and let the system choose; this reads back the port that was
// assigned.
unsigned short local_port(const LorqSocket& s)
{
    LorqSocket::ConnectionData data;
    s.GetAddresses(&data);
    return data.local_port;
}

// A listener and a client connected to it, with the accepted end.
struct connected_pair {
    // Members are built in the order they are declared, so the listener is already bound when the
    // constructor body asks for its port.
    LorqSocket listener{0, true, false};
    LorqSocket client{0, false, true};
    std::unique_ptr<LorqSocket> server;

    connected_pair()
    {
        client.Connect(loopback, local_port(listener));
        // Accept returns null while nobody waits, so the connection has to show up in the
        // listener's status first.
        EXPECT_TRUE(eventually([&] { return listener.GetStatus() == LorqSocket::status_pending; }));
        // The accepted socket is handed over to the caller, and the unique_ptr deletes it.
        server.reset(listener.Accept());
        EXPECT_TRUE(server != nullptr);
        EXPECT_TRUE(eventually([&] { return client.GetStatus() == LorqSocket::status_connected; }));
    }
};

// Reads until size bytes came or the time-out passed.
std::string read_exactly(LorqSocket& s, size_t size)
{
    std::string got;
    char buffer[256];
    // A result of 0 means nothing has come yet, so polling goes on; a negative one ends it. After
    // a time-out the text is shorter than asked, and the caller's comparison fails.
    eventually([&] {
        long n = s.ReadData(buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        return got.size() >= size || n < 0;
    });
    return got;
}

// A port nobody listens on: bound once, then released.
unsigned short closed_port()
{
    // The probe is destroyed once its port has been read, which frees the port before the caller
    // connects to it.
    LorqSocket probe(0, true, false);
    return local_port(probe);
}

} // namespace

TEST(Sockets, StartupIgnoresSigpipeSoWritesToClosedPeersFail)
{
    ASSERT_TRUE(LorqSocket::StartupNetworking());
    struct sigaction now = {};
    // With a null second argument, sigaction only reports the current handler and changes nothing.
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(SIG_IGN, now.sa_handler);

    // A plain write, without any flag of ours, must fail rather than kill us.
    int ends[2];
    // A raw pair of sockets bypasses LorqSocket, so only the process-wide signal setting can make
    // the write below return. With the default setting SIGPIPE would end the test run.
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    close(ends[1]);
    errno = 0;
    EXPECT_EQ(-1, write(ends[0], "x", 1));
    EXPECT_EQ(EPIPE, errno);
    close(ends[0]);
    LorqSocket::ShutdownNetworking();
}

TEST(Sockets, ListenerAcceptsAndBothEndsExchangeData)
{
    LorqSocket listener(0, true, false);
    ASSERT_EQ(LorqSocket::status_idle, listener.GetStatus());
    unsigned short port = local_port(listener);
    ASSERT_NE(0, port);

    EXPECT_EQ(nullptr, listener.Accept()); // nobody waits yet
    LorqSocket client(0, false, true);
    client.Connect(loopback, port);
    // Connecting over loopback may be complete by the first look, so both states are right here.
    int first = client.GetStatus();
    EXPECT_TRUE(first == LorqSocket::status_pending || first == LorqSocket::status_connected) << first;

    ASSERT_TRUE(eventually([&] { return listener.GetStatus() == LorqSocket::status_pending; }));
    // The waiting connection keeps the listener pending until it is taken.
    EXPECT_EQ(LorqSocket::status_pending, listener.GetStatus());
    std::unique_ptr<LorqSocket> server(listener.Accept());
    ASSERT_TRUE(server != nullptr);
    EXPECT_EQ(LorqSocket::status_connected, server->GetStatus());
    // Taking the only waiting connection puts the listener back to idle.
    EXPECT_EQ(LorqSocket::status_idle, listener.GetStatus());
    ASSERT_TRUE(eventually([&] { return client.GetStatus() == LorqSocket::status_connected; }));

    LorqSocket::ConnectionData c, s;
    ASSERT_TRUE(client.GetAddresses(&c));
    ASSERT_TRUE(server->GetAddresses(&s));
    EXPECT_EQ(port, c.remote_port);
    EXPECT_EQ(loopback, c.remote_address);             // network order
    EXPECT_EQ(INADDR_LOOPBACK, s.local_address);       // host order
    // The system chose the client's own port; the server must see that same number at the other
    // end.
    EXPECT_EQ(c.local_port, s.remote_port);

    char nothing[8];
    // ReadData gives 0 both when nothing has arrived and when the peer has finished sending.
    // ReceivedRelease tells the two apart, which is why later tests check them together.
    EXPECT_EQ(0, server->ReadData(nothing, sizeof nothing)); // nothing sent yet
    EXPECT_FALSE(server->ReceivedRelease());

    EXPECT_EQ(5, client.http_WriteData("hello", 5));
    EXPECT_EQ("hello", read_exactly(*server, 5));
    EXPECT_EQ(3, server->http_WriteData("abc", 3));
    EXPECT_EQ("abc", read_exactly(client, 3));
}

TEST(Sockets, ConnectToClosedPortEndsClosed)
{
    unsigned short port = closed_port();
    LorqSocket client(0, false, false);
    client.Connect(loopback, port);
    // The failure shows up through GetStatus, so the status is polled until the refusal arrives.
    EXPECT_TRUE(eventually([&] { return client.GetStatus() == LorqSocket::status_closed; }));
    EXPECT_EQ(ECONNREFUSED, client.GetOSError());
    EXPECT_EQ(LorqSocket::status_closed, client.GetStatus()); // stays closed
}

TEST(Sockets, ReleaseIsSeenByThePeerThenClosesBothEnds)
{
    connected_pair p;
    // Release ends only the client's sending direction; the client can still receive, as the
    // "last" message shows.
    p.client.Release();
    char buffer[8];
    ASSERT_TRUE(eventually([&] { return p.server->ReadData(buffer, sizeof buffer) == 0 && p.server->ReceivedRelease(); }));
    EXPECT_EQ(LorqSocket::status_connected, p.server->GetStatus()); // only half closed

    // The released side can still be written to.
    EXPECT_EQ(4, p.server->http_WriteData("last", 4));
    EXPECT_EQ("last", read_exactly(p.client, 4));

    p.server->Release();
    // With both directions released, ReadData changes from 0 to -1 and the status becomes closed.
    ASSERT_TRUE(eventually([&] { return p.client.ReadData(buffer, sizeof buffer) == -1; }));
    EXPECT_TRUE(p.client.ReceivedRelease());
    EXPECT_EQ(LorqSocket::status_closed, p.client.GetStatus());
}

TEST(Sockets, WritingToAPeerThatWentAwayFailsWithoutEndingTheProcess)
{
    connected_pair p;
    p.server.reset(); // the peer closes and goes away
    char buffer[8];
    ASSERT_TRUE(eventually([&] { return p.client.ReadData(buffer, sizeof buffer) == 0 && p.client.ReceivedRelease(); }));

    long sent = 0;
    // The first write can succeed, because the kernel accepts the data before the peer's reset
    // comes back. Writing is repeated until one fails, and sent keeps that result.
    ASSERT_TRUE(eventually([&] { return (sent = p.client.http_WriteData("data", 4)) < 0; }));
    EXPECT_EQ(-1, sent);
    // The reset arrives after the peer's end of data: EPIPE, or ECONNRESET
    // when the kernel reports the reset itself.
    if (p.client.GetStatus() == LorqSocket::status_error)
        EXPECT_EQ(EPIPE, p.client.GetOSError());
    else
        EXPECT_EQ(ECONNRESET, p.client.GetOSError());
}

TEST(Sockets, DisconnectClosesAndThePeerSeesTheEnd)
{
    connected_pair p;
    // Unlike Release, this closes the client's own side at once, while the peer sees an ordinary
    // end of data.
    p.client.Disconnect();
    EXPECT_EQ(LorqSocket::status_closed, p.client.GetStatus());
    char buffer[8];
    EXPECT_TRUE(eventually([&] { return p.server->ReadData(buffer, sizeof buffer) == 0 && p.server->ReceivedRelease(); }));
}

TEST(Sockets, BindingATakenPortIsAnError)
{
    LorqSocket first(0, true, false);
    // The first listener still holds this port, so the second one fails while it is being built.
    // The error is kept in its status, and Accept then gives null.
    LorqSocket second(local_port(first), true, false);
    EXPECT_EQ(LorqSocket::status_error, second.GetStatus());
    EXPECT_EQ(EADDRINUSE, second.GetOSError());
    EXPECT_EQ(nullptr, second.Accept());
}

TEST(Sockets, LookupAddress)
{
    struct row {
        const char* name;
        unsigned long want;
    } rows[] = {
        {"127.0.0.1", htonl(INADDR_LOOPBACK)},
        {"10.1.2.3", htonl(0x0a010203)},
        {"localhost", htonl(INADDR_LOOPBACK)},
        {"", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, LorqSocket::LookupAddress(r.name));
    }
    // printf would return 1 here, the number of characters written.
    EXPECT_EQ(0, printf_null("%d", 5));
}

// ---- UDP ----

namespace {

IPAddress no_group()
{
    return IPAddress{};
}

// An IPv4 address fills the first four bytes of addr, in the order it is written, and not the last
// four as in the v4-mapped form.
IPAddress v4(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    IPAddress ip;
    ip.family = AF_INET;
    ip.addr[0] = a;
    ip.addr[1] = b;
    ip.addr[2] = c;
    ip.addr[3] = d;
    return ip;
}

// A plain socket of one family bound to that family's loopback address.
struct plain_udp {
    int fd = -1;
    unsigned short port = 0;
    explicit plain_udp(int family)
    {
        fd = socket(family, SOCK_DGRAM, 0);
        // Large enough for either family. Being zeroed, it also leaves the port at 0, so bind lets
        // the system choose one.
        sockaddr_storage a = {};
        socklen_t len;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&a);
            in->sin_family = AF_INET;
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *in;
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&a);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            len = sizeof *in6;
        }
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), len)) << errno;
        // Reads back the chosen port, which is then stored in host order, the form LorqSocketUDP
        // uses for ports.
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&a)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    }
    ~plain_udp() { close(fd); }
};

} // namespace

TEST(SocketsUdp, SenderFamilyIsReportedAsItArrives)
{
    LorqSocketUDP udp;
    ASSERT_TRUE(udp.udp_init(0, 1, no_group()));
    ASSERT_NE(0, udp.LocalPort());

    // An IPv4 peer arrives v4-mapped and is reported as family 2.
    plain_udp sender4(AF_INET);
    sockaddr_in to4 = {};
    to4.sin_family = AF_INET;
    to4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to4.sin_port = htons(udp.LocalPort());
    ASSERT_EQ(4, sendto(sender4.fd, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to4), sizeof to4));

    char buffer[16];
    IPAddress from;
    unsigned short port = 0;
    ASSERT_EQ(4, udp.ReadData(buffer, sizeof buffer, &from, &port));
    EXPECT_EQ("ping", std::string(buffer, 4));
    EXPECT_EQ(AF_INET, from.family);
    EXPECT_EQ(0, memcmp(v4(127, 0, 0, 1).addr, from.addr, 16));
    EXPECT_EQ(sender4.port, port);

    // An IPv6 peer keeps family 10 and all 16 bytes.
    plain_udp sender6(AF_INET6);
    sockaddr_in6 to6 = {};
    to6.sin6_family = AF_INET6;
    to6.sin6_addr = in6addr_loopback;
    to6.sin6_port = htons(udp.LocalPort());
    ASSERT_EQ(2, sendto(sender6.fd, "v6", 2, 0, reinterpret_cast<sockaddr*>(&to6), sizeof to6));
    ASSERT_EQ(2, udp.ReadData(buffer, sizeof buffer, &from, &port));
    EXPECT_EQ(AF_INET6, from.family);
    EXPECT_EQ(0, memcmp(&in6addr_loopback, from.addr, 16));
    EXPECT_EQ(sender6.port, port);
}

TEST(SocketsUdp, WritesReachIPv4AndIPv6Peers)
{
    LorqSocketUDP udp;
    ASSERT_TRUE(udp.udp_init(0, 1, no_group()));
    char buffer[16];

    plain_udp peer4(AF_INET);
    // The address is given in the same form in which ReadData reports a sender, so a reply can go
    // straight back to where a message came from.
    EXPECT_EQ(5, udp.udp_WriteData("four!", 5, v4(127, 0, 0, 1), peer4.port));
    ASSERT_EQ(5, recv(peer4.fd, buffer, sizeof buffer, 0));
    EXPECT_EQ("four!", std::string(buffer, 5));

    plain_udp peer6(AF_INET6);
    IPAddress six;
    six.family = AF_INET6;
    memcpy(six.addr, &in6addr_loopback, 16);
    EXPECT_EQ(3, udp.udp_WriteData("six", 3, six, peer6.port));
    ASSERT_EQ(3, recv(peer6.fd, buffer, sizeof buffer, 0));
    EXPECT_EQ("six", std::string(buffer, 3));
}

TEST(SocketsUdp, NonBlockingModeReturnsAtOnceAndCleanupCloses)
{
    LorqSocketUDP udp;
    // The second argument selects the mode: with 2, a read with nothing waiting returns -1 and
    // sets EAGAIN. The other tests pass 1.
    ASSERT_TRUE(udp.udp_init(0, 2, no_group()));
    char buffer[4];
    // Cleared first, so that EAGAIN left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(-1, udp.ReadData(buffer, sizeof buffer, nullptr, nullptr));
    EXPECT_EQ(EAGAIN, errno);
    udp.Cleanup();
    EXPECT_FALSE(udp.is_open());
    udp.Cleanup(); // twice is harmless
}

TEST(SocketsUdp, BindingATakenPortFailsClosed)
{
    LorqSocketUDP first, second;
    ASSERT_TRUE(first.udp_init(0, 1, no_group()));
    // Without a group the port is not shared, in contrast to the group test at the end. The failed
    // call must leave no open socket behind.
    EXPECT_FALSE(second.udp_init(first.LocalPort(), 1, no_group()));
    EXPECT_FALSE(second.is_open());
}

TEST(SocketsUdp, GroupGivenAsPlainIPv4StillInitialises)
{
    // Not in v4-mapped form: the join fails and the socket stays unicast.
    LorqSocketUDP udp;
    EXPECT_TRUE(udp.udp_init(0, 1, v4(239, 255, 1, 2)));
    EXPECT_TRUE(udp.is_open());
}

TEST(SocketsUdp, TwoSocketsJoinAV4MappedGroupOnOnePort)
{
    IPAddress group; // ::ffff:239.255.1.2
    group.family = AF_INET6;
    // The two 0xff bytes form the ::ffff: prefix and the IPv4 group follows in bytes 12 to 15.
    // Together with the IPv6 family, this is the form in which a group can be joined.
    group.addr[10] = group.addr[11] = 0xff;
    group.addr[12] = 239;
    group.addr[13] = 255;
    group.addr[14] = 1;
    group.addr[15] = 2;
    LorqSocketUDP first, second;
    ASSERT_TRUE(first.udp_init(0, 1, group));
    // Group members share the port (SO_REUSEADDR).
    EXPECT_TRUE(second.udp_init(first.LocalPort(), 1, group));
}
