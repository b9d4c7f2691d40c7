// LorqSocket: TCP and dual-stack UDP sockets over the POSIX calls.
// [SECTION] process-wide hooks
// [SECTION] LorqSocket (TCP)
// [SECTION] LorqSocketUDP
#include "LorqSocket.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// [SECTION] process-wide hooks

int printf_null(const char*, ...)
{
    return 0;
}

bool LorqSocket::StartupNetworking()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    return true;
}

void LorqSocket::ShutdownNetworking()
{
}

unsigned long LorqSocket::LookupAddress(const char* name)
{
    if (name == nullptr) return 0;
    in_addr dotted;
    if (inet_aton(name, &dotted)) return dotted.s_addr;

    // getaddrinfo in place of the old host lookup: same answer, thread-safe.
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    // AF_INET in the hints makes the result a sockaddr_in, so the cast holds. The address is
    // copied out before the list is freed.
    unsigned long address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

// [SECTION] LorqSocket (TCP)

namespace {

bool set_non_blocking(int fd)
{
    int on = 1;
    return ioctl(fd, FIONBIO, &on) == 0;
}

// Failures that mean the connection is gone rather than that we misused it.
bool is_network_error(int err)
{
    // Callers turn true into status_closed without a message, and anything else into status_error
    // with a line on stderr.
    switch (err) {
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTUNREACH:
        return true;
    default:
        return false;
    }
}

} // namespace

// Keeps the errno beside the status. Callers read errno before printing, since output calls may
// change it.
void LorqSocket::fail(int status_code, int err)
{
    status = status_code;
    os_error = err;
}

LorqSocket::LorqSocket(unsigned short port, bool listen_flag, bool no_delay)
{
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        fail(status_error, errno);
        fprintf(stderr, "LINUX: NET: I could not even create the socket! Uh-oh!\n");
        return;
    }
    if (no_delay) {
        int on = 1;
        if (setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            printf("-----------------------Could not set TCP_NODELAY on port %d-------------\n", port);
    }
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons(port);
    // Clients are bound as well as listeners, so with port 0 an outgoing connection gets a local
    // port from the system. On failure the descriptor stays open until the destructor closes it.
    if (bind(socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        fail(status_error, errno);
        fprintf(stderr, "LINUX: NET: I could not even bind the socket! Uh-oh!\n");
        return;
    }
    // From here on connect, accept, recv and send return at once instead of waiting, which Connect
    // and Accept rely on.
    set_non_blocking(socket);
    if (listen_flag) {
        listening = true;
        if (::listen(socket, 128) != 0) {
            fail(status_error, errno);
            fprintf(stderr, "LINUX: NET: I could not start listening! Uh-oh!\n");
        }
    }
}

LorqSocket::LorqSocket(int descriptor) : socket(descriptor), status(status_connected)
{
    // On Linux an accepted descriptor does not inherit the listener's non-blocking mode, so it is
    // set again.
    set_non_blocking(socket);
}

LorqSocket::~LorqSocket()
{
    if (socket < 0) return;
    // shutdown ends the connection itself, so the peer sees the end even if a duplicate of the
    // descriptor is open elsewhere; close alone drops just this one.
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

void LorqSocket::Connect(unsigned long address, unsigned short port)
{
    status = status_pending;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = static_cast<in_addr_t>(address);
    to.sin_port = htons(port);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        status = status_connected;
        return;
    }
    int err = errno;
    // The connect goes on in the background: the status stays pending and GetStatus finds out how
    // it ended.
    if (err == EINPROGRESS || err == EAGAIN) return;
    // A refusal known at once is the same outcome GetStatus reports later.
    if (is_network_error(err)) {
        fail(status_closed, err);
        return;
    }
    fprintf(stderr, "LINUX: NET: Some sort of connect error! %d\n", err);
    fail(status_error, err);
}

int LorqSocket::GetStatus()
{
    if (socket < 0) return status;
    bool polling_listener = listening && status == status_idle;
    // A listener whose connection waits stays pending until Accept.
    bool connecting = !listening && status == status_pending;
    // Just an idle listener and a connecting client are polled. Once connected, the status stays
    // so until a read, a write, Release or Disconnect changes it, so a lost peer is not noticed
    // here.
    if (!polling_listener && !connecting) return status;

    // poll in place of select: no limit on the descriptor's number.
    pollfd p = {socket, short(polling_listener ? POLLIN : (POLLOUT | POLLPRI)), 0};
    // A timeout of 0 makes poll answer at once. It reports POLLERR and POLLHUP even though they
    // were not asked for.
    int ready = poll(&p, 1, 0);
    if (ready < 0) {
        int err = errno;
        // An interrupted poll says nothing about the socket, so the status stands and the next
        // call polls again.
        if (err == EINTR) return status;
        if (polling_listener)
            fprintf(stderr, "LINUX: NET: Some sort of socket error! %d\n", err);
        else
            fprintf(stderr, "LINUX: NET: Some sort of socket error while connecting! %d (errno=%d sock=%d)\n",
                    ready, err, socket);
        fail(status_error, err);
        return status;
    }
    if (ready == 0) return status;

    if (polling_listener) {
        // POLLIN on a listening socket means a connection is ready for Accept.
        if (p.revents & POLLIN) status = status_pending;
        return status;
    }
    // A refused connect also wakes up as writable: the pending error tells a
    // real connection from a failed one.
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so the value is kept through fail. A refused port typically
    // gives POLLOUT with POLLERR and err ECONNREFUSED, which ends as status_closed; a good connect
    // gives POLLOUT alone and err 0.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if ((p.revents & POLLOUT) && !(p.revents & (POLLPRI | POLLERR)) && err == 0)
        status = status_connected;
    else
        fail(status_closed, err);
    return status;
}

LorqSocket* LorqSocket::Accept()
{
    if (socket < 0) return nullptr;
    int fd = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    // Back to idle whether or not a connection came, so that GetStatus polls the listener again.
    // If a second client is already queued, the next GetStatus turns pending at once.
    status = status_idle;
    if (fd < 0) return nullptr;
    return new LorqSocket(fd); // the caller owns the connection
}

long LorqSocket::ReadData(void* buffer, long size)
{
    ssize_t got = recv(socket, buffer, static_cast<size_t>(size), 0);
    if (got > 0) return got;
    // For a positive size, 0 means the peer has finished sending. Pass a size above 0, since an
    // empty read also gives 0 and would be taken for a release.
    if (got == 0) {
        release_received = true;
        // With our own side already shut down by Release, both directions are finished and the
        // connection is closed. Otherwise we may still send, and the caller gets 0;
        // ReceivedRelease tells this from a quiet connection.
        if (released) {
            status = status_closed;
            return -1;
        }
        return 0;
    }
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return 0;
    if (is_network_error(err)) {
        fail(status_closed, err);
        return -1;
    }
    fprintf(stderr, "LINUX: NET: Some sort of error while recving! %d\n", err);
    fail(status_error, err);
    return -1;
}

long LorqSocket::http_WriteData(const void* data, long size)
{
    // MSG_NOSIGNAL keeps a closed peer from ending the process even when
    // StartupNetworking was never called.
    ssize_t sent = send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    // This can be less than size, and the caller must offer the rest again: if 3000 of 8000 bytes
    // went out, the next call starts at data + 3000 with 5000.
    if (sent >= 0) return sent;
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return 0;
    if (is_network_error(err)) {
        fail(status_closed, err);
        return -1;
    }
    fprintf(stderr, "LINUX: NET: Some sort of error while sending! %d\n", err);
    fail(status_error, err);
    return -1;
}

void LorqSocket::Disconnect()
{
    // The descriptor itself stays open until the destructor closes it.
    if (socket >= 0) shutdown(socket, SHUT_RDWR);
    status = status_closed;
}

void LorqSocket::Release()
{
    if (shutdown(socket, SHUT_WR) != 0) fail(status_error, errno);
    // Makes ReadData treat the peer's end of data as a full close. If that end was read earlier,
    // the next ReadData meets it again and closes then.
    released = true;
}

bool LorqSocket::GetAddresses(ConnectionData* out) const
{
    *out = ConnectionData{};
    bool ok = true;
    sockaddr_in peer = {};
    socklen_t len = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        out->remote_address = peer.sin_addr.s_addr;
        out->remote_port = ntohs(peer.sin_port);
    } else {
        ok = false;
    }
    sockaddr_in self = {};
    // The call above may have changed len, which is both input and output, so it is set again.
    len = sizeof self;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&self), &len) == 0) {
        out->local_address = ntohl(self.sin_addr.s_addr);
        out->local_port = ntohs(self.sin_port);
    } else {
        ok = false;
    }
    return ok;
}

// [SECTION] LorqSocketUDP

namespace {

// An all-zero address stands for no multicast group in udp_init.
bool is_all_zero(const IPAddress& a)
{
    for (unsigned char b : a.addr)
        if (b != 0) return false;
    return true;
}

bool is_v4_mapped(const unsigned char* bytes)
{
    static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return memcmp(bytes, prefix, sizeof prefix) == 0;
}

} // namespace

LorqSocketUDP::LorqSocketUDP() = default;

LorqSocketUDP::~LorqSocketUDP()
{
    Cleanup();
}

void LorqSocketUDP::Cleanup()
{
    if (socket >= 0) close(socket);
    // Lets Cleanup run again, from udp_init or the destructor, without closing a descriptor number
    // the system has since given to something else.
    socket = -1;
}

bool LorqSocketUDP::udp_init(unsigned short port, int mode, IPAddress group)
{
    // A second udp_init replaces the earlier socket.
    Cleanup();
    own_address = sockaddr_in6{};
    own_address.sin6_family = AF_INET6;
    own_address.sin6_addr = in6addr_any;
    own_address.sin6_port = htons(port);

    socket = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) return false;
    int off = 0;
    // Must come before bind. With the option off, the one socket also carries IPv4, whose peers
    // appear as v4-mapped addresses; the default depends on the system's settings.
    if (setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) {
        Cleanup();
        return false;
    }

    if (!is_all_zero(group)) {
        int on = 1;
        // Must also come before bind. It lets several sockets on one machine share a group's port;
        // without a group, a port already in use makes bind fail.
        if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            Cleanup();
            return false;
        }
    }
    if (bind(socket, reinterpret_cast<const sockaddr*>(&own_address), sizeof own_address) != 0) {
        Cleanup();
        return false;
    }
    socklen_t len = sizeof own_address;
    // Writes the port actually bound back into own_address, which is where LocalPort reads it.
    getsockname(socket, reinterpret_cast<sockaddr*>(&own_address), &len);

    if (!is_all_zero(group)) {
        ipv6_mreq join6 = {};
        memcpy(&join6.ipv6mr_multiaddr, group.addr, 16);
        join6.ipv6mr_interface = 0;
        if (setsockopt(socket, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join6, sizeof join6) != 0 &&
            group.family == AF_INET6 && is_v4_mapped(group.addr)) {
            ip_mreq join4 = {};
            memcpy(&join4.imr_multiaddr, group.addr + 12, 4);
            join4.imr_interface.s_addr = htonl(INADDR_ANY);
            if (setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join4, sizeof join4) != 0) {
                printf("%s\n", strerror(errno));
                Cleanup();
                return false;
            }
        }
        // A failed join of a plain IPv6 group leaves the socket unicast only.
    }

    // In other modes the socket stays blocking, and ReadData waits for a datagram.
    if (mode == 2) {
        int flags = fcntl(socket, F_GETFL);
        if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
            ZAZOVO_alert(UTL_TRANSLATABLE("Could not set net to non-blocking!"), "", "", "", ZAZOVO_alert_notice,
                         UTL_SOURCE_HERE);
            Cleanup();
            return false;
        }
    }
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    size_buffer();
    return true;
}

void LorqSocketUDP::size_buffer()
{
    // The kernel may cap or enlarge the requested sizes without failing. The sizes read back are
    // not compared, so the alert comes up just for a failed call.
    int snd = udp_buffer_size_snd;
    int rcv = udp_buffer_size_rcv;
    socklen_t len = sizeof snd;
    bool ok = setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd) == 0;
    // ok stands last so that this call still runs after an earlier failure.
    ok = setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv) == 0 && ok;
    ok = getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &snd, &len) == 0 && ok;
    len = sizeof rcv;
    ok = getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &rcv, &len) == 0 && ok;
    if (!ok)
        ZAZOVO_alert("Could not set socket size!", "", "", "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
}

long LorqSocketUDP::udp_WriteData(const void* data, long size, const IPAddress& to, unsigned short port)
{
    sockaddr_in6 dest = {};
    dest.sin6_family = AF_INET6;
    dest.sin6_port = htons(port);
    if (to.family == AF_INET) {
        // dest starts zeroed, so these two bytes complete the mapped prefix ahead of the four IPv4
        // bytes.
        dest.sin6_addr.s6_addr[10] = 0xff;
        dest.sin6_addr.s6_addr[11] = 0xff;
        memcpy(dest.sin6_addr.s6_addr + 12, to.addr, 4);
    } else {
        memcpy(dest.sin6_addr.s6_addr, to.addr, 16);
    }
    return sendto(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
}

long LorqSocketUDP::ReadData(void* buffer, long size, IPAddress* from, unsigned short* port)
{
    if (socket < 0) {
        ZAZOVO_alert("Bad mWinSocket!", "", "", "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        return -1; // only reached on a worker thread, where the alert is queued
    }
    sockaddr_in6 sender = {};
    socklen_t len = sizeof sender;
    // A datagram longer than size is cut to fit, and the rest of it is lost.
    ssize_t got = recvfrom(socket, buffer, static_cast<size_t>(size), 0,
                           reinterpret_cast<sockaddr*>(&sender), &len);
    // On a non-blocking socket this is also the answer when nothing waits, with errno EAGAIN. A
    // result of 0 is an empty datagram. On failure from and port are left untouched.
    if (got < 0) return got;
    if (from != nullptr) {
        *from = IPAddress{};
        if (is_v4_mapped(sender.sin6_addr.s6_addr)) {
            from->family = AF_INET;
            memcpy(from->addr, sender.sin6_addr.s6_addr + 12, 4);
        } else {
            from->family = AF_INET6;
            memcpy(from->addr, sender.sin6_addr.s6_addr, 16);
        }
    }
    if (port != nullptr) *port = ntohs(sender.sin6_port);
    return got;
}

unsigned short LorqSocketUDP::LocalPort() const
{
    // Gives 0 before the first udp_init. Cleanup does not reset own_address, so the last port
    // remains readable after closing.
    return ntohs(own_address.sin6_port);
}
