/* Starts a command and reports when the screen first shows page content.
 *
 * The root window is painted white first; "first frame" is the first moment a
 * dark pixel (the page's heading text) appears in the centre of the screen,
 * read from the X server every 2 ms through shared memory (cheap enough not
 * to slow the server down), so the same rule holds for every program.
 *
 * Usage: firstframe TIMEOUT_MS COMMAND [ARG...]
 * Prints "pid N" at once and "first_frame_ms M" (or "first_frame_ms timeout"),
 * then waits for the command to end and exits with its status. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int has_dark_pixel(XImage *image) {
  for (int y = 0; y < image->height; y += 2)
    for (int x = 0; x < image->width; x += 2) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (r * 299 + g * 587 + b * 114 < 100 * 1000) return 1;
    }
  return 0;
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

  /* The heading sits in the middle of a maximized window. */
  int band_w = 480, band_h = 160;
  XShmSegmentInfo shm;
  XImage *image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, NULL, &shm,
                                  band_w, band_h);
  shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(dpy, &shm);
  shmctl(shm.shmid, IPC_RMID, NULL);
  int status, reaped = 0;
  for (;;) {
    int found = XShmGetImage(dpy, root, image, (w - band_w) / 2, (h - band_h) / 2, AllPlanes) && has_dark_pixel(image);
    double elapsed = now_ms() - start;
    if (found) {
      printf("first_frame_ms %.1f\n", elapsed);
      break;
    }
    if (elapsed > timeout || (reaped = waitpid(pid, &status, WNOHANG) == pid)) {
      printf("first_frame_ms timeout\n");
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
