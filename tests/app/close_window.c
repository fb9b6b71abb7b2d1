/* Asks an X window to close exactly as a title bar's close button does: a
   WM_DELETE_WINDOW client message. Usage: close_window <window id> */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: close_window <window id>\n");
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "close_window: cannot open display\n");
        return 1;
    }

    XEvent event;
    memset (&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) strtoul (argv[1], NULL, 0);
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
    return 0;
}
