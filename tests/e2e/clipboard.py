#!/usr/bin/env python3
"""Prints the text of the X clipboard (CLIPBOARD, as UTF-8) with plain Xlib calls, so that the
end-to-end tests need no clipboard tool. Exits non-zero when nobody answers."""
import ctypes, ctypes.util, sys, time
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
clip = x.XInternAtom(d, b"CLIPBOARD", 0)
utf8 = x.XInternAtom(d, b"UTF8_STRING", 0)
prop = x.XInternAtom(d, b"MENSOLDE_CLIP", 0)
x.XConvertSelection(d, clip, utf8, prop, w, 0)
event = (ctypes.c_int * 64)()
SelectionNotify = 31
deadline = time.time() + 3
while time.time() < deadline:
    if x.XPending(d):
        x.XNextEvent(d, event)
        if event[0] == SelectionNotify:
            break
    else:
        time.sleep(0.02)
else:
    sys.exit("no answer")
t, f, n, a = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
data = ctypes.c_void_p()
x.XGetWindowProperty(d, w, prop, 0, 4096, 1, 0, ctypes.byref(t), ctypes.byref(f), ctypes.byref(n), ctypes.byref(a), ctypes.byref(data))
print(ctypes.string_at(data, n.value).decode("utf-8") if data and n.value else "")
