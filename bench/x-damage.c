/* What the X server repaints on a screen, for the editor benchmark: every
 * rectangle drawn to the root window or any window inside it (the X DAMAGE
 * extension, raw rectangles), printed as "x y w h" lines. A line "mark" on
 * standard input is answered by "mark" once every rectangle drawn before it
 * has been printed, so that a reader can split the rectangles by event.
 * Build: cc -O2 -o x-damage x-damage.c -lX11 -lXdamage */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void drain(Display *dpy, int damage_event) {
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == damage_event + XDamageNotify) {
      XDamageNotifyEvent *d = (XDamageNotifyEvent *)&ev;
      printf("%d %d %d %d\n", d->area.x, d->area.y, d->area.width, d->area.height);
    }
  }
}

int main(void) {
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "x-damage: no display\n");
    return 1;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
    fprintf(stderr, "x-damage: no DAMAGE extension\n");
    return 1;
  }
  XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportRawRectangles);
  XSync(dpy, False);
  printf("ready\n");
  fflush(stdout);
  char line[64];
  struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    drain(dpy, damage_event);
    fflush(stdout);
    if (poll(fds, 2, -1) < 0) return 1;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (!fgets(line, sizeof line, stdin)) return 0;
      /* A round trip: every event the server made before it is then queued here. */
      XSync(dpy, False);
      drain(dpy, damage_event);
      if (strncmp(line, "mark", 4) == 0) printf("mark\n");
      fflush(stdout);
    }
  }
}
