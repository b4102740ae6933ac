/* A window manager that never maps anything: it takes the root window's SubstructureRedirect,
 * as every window manager does, and then ignores each MapRequest. A program that waits for its
 * window to be mapped waits for ever here. It says "ready" on standard output once it holds the
 * redirect, and runs until it is killed. */
#include <X11/Xlib.h>
#include <stdio.h>

static int redirect_refused = 0;

static int Refused(Display* display, XErrorEvent* error) {
  (void)display;
  if (error->error_code == BadAccess) redirect_refused = 1;
  return 0;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "never_maps: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(Refused);
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  if (redirect_refused) {
    fprintf(stderr, "never_maps: another window manager holds the screen\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event); /* a MapRequest among them, left unanswered */
  }
}
