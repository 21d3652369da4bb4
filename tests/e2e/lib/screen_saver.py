#!/usr/bin/python3
# A screen saver on the session bus named by DBUS_SESSION_BUS_ADDRESS: it
# answers every Inhibit call with a cookie and writes each call to its
# standard output ("inhibit <application>|<reason>"), after "ready" once it
# owns its name.
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


class ScreenSaver(dbus.service.Object):
    @dbus.service.method('org.freedesktop.ScreenSaver', in_signature='ss', out_signature='u')
    def Inhibit(self, application, reason):
        print(f'inhibit {application}|{reason}', flush=True)
        return 7


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName('org.freedesktop.ScreenSaver', bus, do_not_queue=True)
saver = ScreenSaver(bus, '/org/freedesktop/ScreenSaver')
print('ready', flush=True)
GLib.MainLoop().run()
