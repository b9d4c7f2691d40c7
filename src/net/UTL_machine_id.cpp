// UTL_machine_id: interfaces are walked in if_nameindex order; the first one
// that is not loopback and answers both the flags and the hardware-address
// queries wins. It need not be up or configured.
#include "UTL_machine_id.h"

#include "UTL_log.h"
#include "UTL_string.h"

#include <errno.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

bool GetMACAddressLIN(std::string& out)
{
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);   // only a handle for the ioctls
    if (sock < 0) {
        const int err = errno;
        printf("Could not create a socket for the interface query: errno %d\n", err);
        halden_log_line() << "Machine id: no socket could be created (errno " << err << ").\n";
        return false;
    }

    bool found = false;
    unsigned char hw[6] = {};
    struct if_nameindex* list = if_nameindex();
    if (list == nullptr) {
        printf("Failed to get if_nameindex: %d\n", errno);
    } else {
        for (struct if_nameindex* it = list; it->if_index != 0 && it->if_name != nullptr; ++it) {
            struct ifreq req;
            memset(&req, 0, sizeof(req));
            strncpy(req.ifr_name, it->if_name, IFNAMSIZ - 1);   // keep room for the terminator
            if (ioctl(sock, SIOCGIFFLAGS, &req) != 0) continue;
            if (req.ifr_flags & IFF_LOOPBACK) continue;
            if (ioctl(sock, SIOCGIFHWADDR, &req) != 0) continue;
            memcpy(hw, req.ifr_hwaddr.sa_data, sizeof(hw));
            found = true;
            break;
        }
        if_freenameindex(list);
    }

    shutdown(sock, SHUT_RDWR);
    close(sock);

    if (!found) {
        halden_log_text("Machine id: the interface query failed with an unknown error.\n");
        return false;
    }
    out = stl_printf("%02X:%02X:%02X:%02X:%02X:%02X", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
    return true;
}

bool UTL_get_machine_id(std::string& out)
{
    return GetMACAddressLIN(out);
}
