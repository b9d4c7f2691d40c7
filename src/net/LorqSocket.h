// LorqSocket: small socket classes over the POSIX socket calls.
// LorqSocket is a non-blocking IPv4 TCP socket (client, listener or accepted
// connection) with a polled status; LorqSocketUDP is an IPv6 dual-stack
// datagram socket that can join a multicast group.
// The program itself only calls the process-wide hooks StartupNetworking and
// ShutdownNetworking; the classes are for tools and tests.
// No object is shared between threads.
// [SECTION] process-wide hooks
// [SECTION] LorqSocket (TCP)
// [SECTION] LorqSocketUDP
#pragma once
#include <netinet/in.h>

// A printf-shaped sink that prints nothing; for silencing debug output.
int printf_null(const char* format, ...);

// An address of either family: family 2 (AF_INET) keeps its 4 bytes in the
// first 4 of addr; family 10 (AF_INET6) uses all 16.
struct IPAddress {
    int family = 2;
    unsigned char addr[16] = {};
};

// [SECTION] LorqSocket (TCP)

class LorqSocket {
public:
    enum {
        status_idle = 1,       // bound, or listening with no connection waiting
        status_pending = 2,    // connecting (client) or a connection waits (listener)
        status_connected = 3,
        status_closed = 4,
        status_error = 5
    };

    struct ConnectionData {
        unsigned long local_address;  // host byte order
        unsigned short local_port;    // host byte order
        unsigned long remote_address; // as the system returns it: network byte order
        unsigned short remote_port;   // host byte order
    };

    // Ignores SIGPIPE for the whole process, so a write to a closed
    // connection on any thread (libcurl's included) fails with EPIPE instead
    // of ending the process. Main thread, once, before other network work.
    static bool StartupNetworking();
    static void ShutdownNetworking();
    // Network-order IPv4 address of a dotted quad or host name; 0 when unknown.
    static unsigned long LookupAddress(const char* name);

    // A TCP socket bound to any address at port (0: the system picks one);
    // listens (backlog 128) when listen is set. Failures give status 5.
    LorqSocket(unsigned short port, bool listen, bool no_delay);
    // Takes over an accepted connection's descriptor.
    explicit LorqSocket(int descriptor);
    ~LorqSocket();
    LorqSocket(const LorqSocket&) = delete;
    LorqSocket& operator=(const LorqSocket&) = delete;

    // Starts a non-blocking connect; address in network byte order.
    void Connect(unsigned long address, unsigned short port);
    // Polls without waiting and returns the (possibly updated) status.
    int GetStatus();
    // The waiting connection (owned by the caller), or null when none waits.
    LorqSocket* Accept();

    // Bytes read; 0 when nothing is there or the peer released; -1 on failure.
    long ReadData(void* buffer, long size);
    // Bytes sent; 0 when the send buffer is full; -1 on failure.
    long http_WriteData(const void* data, long size);

    void Disconnect();
    // Shuts the sending side down; the peer then reads the end of data.
    void Release();
    bool ReceivedRelease() const { return release_received; }
    int GetOSError() const { return os_error; }
    // False when either name could not be read; the unread half is zeroed.
    bool GetAddresses(ConnectionData* out) const;

private:
    void fail(int status_code, int err);

    int socket = -1;
    int status = status_idle;
    int os_error = 0;
    bool release_received = false;
    bool released = false;
    bool listening = false;
};

// [SECTION] LorqSocketUDP

constexpr int udp_buffer_size_snd = 65536;
constexpr int udp_buffer_size_rcv = 65536;

class LorqSocketUDP {
public:
    LorqSocketUDP();
    ~LorqSocketUDP();
    LorqSocketUDP(const LorqSocketUDP&) = delete;
    LorqSocketUDP& operator=(const LorqSocketUDP&) = delete;

    void Cleanup();
    // Binds the dual-stack socket at port (0: the system picks one) and, when
    // group is not all zero, joins that multicast group. Mode 2 makes it
    // non-blocking. False, with the socket closed, on failure.
    bool udp_init(unsigned short port, int mode, IPAddress group);
    void size_buffer();

    // One datagram to `to` (IPv4 is sent as its v4-mapped form); sendto's result.
    long udp_WriteData(const void* data, long size, const IPAddress& to, unsigned short port);
    // One datagram; a v4-mapped sender is reported as family 2. recvfrom's result.
    long ReadData(void* buffer, long size, IPAddress* from, unsigned short* port);

    bool is_open() const { return socket >= 0; }
    // The bound port in host order (the system's choice when 0 was asked for).
    unsigned short LocalPort() const;

private:
    int socket = -1;
    sockaddr_in6 own_address = {};
};
