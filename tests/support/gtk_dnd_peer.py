#!/usr/bin/python3
# A GTK 3 window as the outside party of drag and drop tests (Debian's
# gir1.2-gtk-3.0 and python3-gi; run with the system's python3).
#
#   gtk_dnd_peer.py source X Y W H PATH...   drags the files (text/uri-list,
#                                            copy or move) from a window at
#                                            (X, Y) of W x H
#   gtk_dnd_peer.py target X Y W H           takes a drop of text/uri-list
#
# Prints "READY" once the window is on the screen, and then what happened:
# the source "BEGIN" when its drag has started and "END" when it is over
# ("DELETE" first when the target moved the files), the target "MOTION <n>"
# for the n-th position it was told of and "DROP <action> <uri>..." for a
# drop. Ends after that, or after 5 minutes (the test ends it sooner; each
# of its steps may wait a minute on a loaded machine). Tests wait on these
# lines between pointer steps rather than on fixed pauses: a loaded machine
# can take longer than any pause to pass a message between the two windows.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

mode = sys.argv[1]
x, y, w, h = (int(v) for v in sys.argv[2:6])
paths = sys.argv[6:]


def say(text):
    print(text, flush=True)


window = Gtk.Window(type=Gtk.WindowType.TOPLEVEL)
window.set_decorated(False)
window.set_default_size(w, h)
window.move(x, y)
area = Gtk.EventBox()
area.set_size_request(w, h)
window.add(area)
targets = [Gtk.TargetEntry.new("text/uri-list", 0, 0)]

if mode == "source":
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets,
                         Gdk.DragAction.COPY | Gdk.DragAction.MOVE)

    def on_get(widget, context, data, info, time):
        data.set_uris([GLib.filename_to_uri(p, None) for p in paths])

    def on_delete(widget, context):
        say("DELETE")

    def on_end(widget, context):
        say("END")
        GLib.timeout_add(100, Gtk.main_quit)

    def on_begin(widget, context):
        say("BEGIN")

    area.connect("drag-begin", on_begin)
    area.connect("drag-data-get", on_get)
    area.connect("drag-data-delete", on_delete)
    area.connect("drag-end", on_end)
else:
    area.drag_dest_set(Gtk.DestDefaults.ALL, targets,
                       Gdk.DragAction.COPY | Gdk.DragAction.MOVE | Gdk.DragAction.LINK)

    def on_received(widget, context, px, py, data, info, time):
        action = context.get_selected_action()
        names = {Gdk.DragAction.COPY: "copy", Gdk.DragAction.MOVE: "move",
                 Gdk.DragAction.LINK: "link"}
        say("DROP " + names.get(action, str(int(action))) + " " + " ".join(data.get_uris()))
        GLib.timeout_add(100, Gtk.main_quit)

    motions = [0]

    def on_motion(widget, context, px, py, time):
        motions[0] += 1
        say("MOTION %d" % motions[0])
        return False  # the default handling answers the source

    area.connect("drag-motion", on_motion)
    area.connect("drag-data-received", on_received)


def on_map(widget, event):
    GLib.timeout_add(50, lambda: say("READY") or False)
    return False


window.connect("map-event", on_map)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.timeout_add(300000, Gtk.main_quit)
Gtk.main()
