#!/usr/bin/python3
"""Stand-ins for the desktop's screensaver services on a session bus, for the
screensaver inhibitor's tests. Run under dbus-run-session with Debian's
python3-dbus:

  dbus-run-session -- /usr/bin/python3 tools/screensaver_stubs.py \
      --gnome --freedesktop --log calls.txt --ready ready.txt

--gnome serves org.gnome.SessionManager (Inhibit, IsInhibited; --not-inhibited
makes IsInhibited answer false), --freedesktop serves
org.freedesktop.ScreenSaver (Inhibit). Every call is appended to the log as
one line: service, method, then each argument in brackets. Once the names are
owned, the bus address is written to the ready file. The stubs end when
their standard input closes.
"""
import argparse
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

GNOME = "org.gnome.SessionManager"
FREEDESKTOP = "org.freedesktop.ScreenSaver"


def log_call(path, service, method, *args):
    with open(path, "a") as f:
        f.write(" ".join([service, method] + ["[%s]" % a for a in args]) + "\n")


class GnomeSession(dbus.service.Object):
    def __init__(self, bus, log, inhibited):
        super().__init__(bus, "/org/gnome/SessionManager")
        self.log = log
        self.inhibited = inhibited

    @dbus.service.method(GNOME, in_signature="susu", out_signature="u")
    def Inhibit(self, app, toplevel, reason, flags):
        log_call(self.log, "gnome", "Inhibit", app, int(toplevel), reason, int(flags))
        return dbus.UInt32(7)

    @dbus.service.method(GNOME, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        log_call(self.log, "gnome", "IsInhibited", int(flags))
        return self.inhibited


class FreedesktopScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/ScreenSaver")
        self.log = log

    @dbus.service.method(FREEDESKTOP, in_signature="ss", out_signature="u")
    def Inhibit(self, app, reason):
        log_call(self.log, "freedesktop", "Inhibit", app, reason)
        return dbus.UInt32(9)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--gnome", action="store_true")
    p.add_argument("--not-inhibited", action="store_true")
    p.add_argument("--freedesktop", action="store_true")
    p.add_argument("--log", required=True)
    p.add_argument("--ready", required=True)
    a = p.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    if a.gnome:
        keep.append(dbus.service.BusName(GNOME, bus))
        keep.append(GnomeSession(bus, a.log, not a.not_inhibited))
    if a.freedesktop:
        keep.append(dbus.service.BusName(FREEDESKTOP, bus))
        keep.append(FreedesktopScreenSaver(bus, a.log))
    open(a.log, "a").close()

    with open(a.ready + ".tmp", "w") as f:
        f.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.rename(a.ready + ".tmp", a.ready)

    loop = GLib.MainLoop()

    def on_stdin(fd, condition):
        if condition & (GLib.IO_HUP | GLib.IO_ERR) or not os.read(fd, 4096):
            loop.quit()
            return False
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_stdin)
    loop.run()


if __name__ == "__main__":
    main()
