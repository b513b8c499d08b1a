/* Starts a command and reports when the screen first shows page content and
 * when it first shows the sign-in button.
 *
 * The root window is painted white first. A band in the centre of the screen
 * is read from the X server every 2 ms through shared memory (cheap enough not
 * to slow the server down), so the same rule holds for every program:
 * - first content: the first accent-coloured pixels there. Only the page
 *   draws the accent (the loading tile, then the page's own elements); a blank
 *   window, the view's background, the page background and the root never
 *   match, in either theme, while the pulsing tile matches at every phase.
 * - sign-in button: the first row with a run of accent pixels wider than
 *   anything else the page draws there before it (the loading tile is 48 px;
 *   the full-width sign-in button is over 400 px).
 *
 * Usage: firstframe TIMEOUT_MS COMMAND [ARG...]
 * Prints "pid N" at once, "first_content_ms M" and "signin_button_ms M" (each
 * "timeout" when not seen within TIMEOUT_MS), then waits for the command to
 * end and exits with its status. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { BAND_W = 640, BAND_H = 320, MIN_CONTENT_PIXELS = 24, MIN_BUTTON_RUN = 300 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The accent (#00b4d8) and its hover shade (#0077b6), also mixed half and half
 * with either theme's background (the tile pulses); greys, the dark and light
 * backgrounds and the accent at 20 % (the sign-in page's icon tile) fail. */
static int is_accent(unsigned long p) {
  int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  return b - r > 90 && g - r > 60;
}

/* Sets *content when enough accent pixels show, *button when a row holds a
 * long run of them. */
static void scan(XImage *image, int *content, int *button) {
  int count = 0, direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < image->height; y += 2) {
    int run = 0;
    const uint32_t *row = (const uint32_t *)(image->data + y * image->bytes_per_line);
    for (int x = 0; x < image->width; x++) {
      if (is_accent(direct ? row[x] : XGetPixel(image, x, y))) {
        count++;
        if (++run >= MIN_BUTTON_RUN) *button = 1;
      } else {
        run = 0;
      }
    }
  }
  if (count >= MIN_CONTENT_PIXELS) *content = 1;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s TIMEOUT_MS COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  double timeout = atof(argv[1]);
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "firstframe: cannot open display\n");
    return 2;
  }
  int screen = DefaultScreen(dpy);
  Window root = RootWindow(dpy, screen);
  int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  XSetWindowBackground(dpy, root, WhitePixel(dpy, screen));
  XClearWindow(dpy, root);
  XSync(dpy, False);

  double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    setsid(); /* one process group to measure and end */
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  printf("pid %d\n", pid);
  fflush(stdout);

  /* Loading tile and sign-in button sit in the middle of a maximized window. */
  XShmSegmentInfo shm;
  XImage *image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, NULL, &shm,
                                  BAND_W, BAND_H);
  shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(dpy, &shm);
  shmctl(shm.shmid, IPC_RMID, NULL);
  int status, reaped = 0, content = 0, button = 0;
  for (;;) {
    int was_content = content;
    if (XShmGetImage(dpy, root, image, (w - BAND_W) / 2, (h - BAND_H) / 2, AllPlanes)) scan(image, &content, &button);
    double elapsed = now_ms() - start;
    if (content && !was_content) {
      printf("first_content_ms %.1f\n", elapsed);
      fflush(stdout);
    }
    if (button) {
      if (!content) printf("first_content_ms %.1f\n", elapsed);
      printf("signin_button_ms %.1f\n", elapsed);
      break;
    }
    if (elapsed > timeout || (reaped = waitpid(pid, &status, WNOHANG) == pid)) {
      if (!content) printf("first_content_ms timeout\n");
      printf("signin_button_ms timeout\n");
      break;
    }
    usleep(2000);
  }
  fflush(stdout);
  XShmDetach(dpy, &shm);
  shmdt(shm.shmaddr);
  image->data = NULL;
  XDestroyImage(image);
  XCloseDisplay(dpy);
  if (!reaped && waitpid(pid, &status, 0) != pid) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
