// Times how long programs take to show their first frame on the X display: from just before the
// process is started to the first drawing inside its first mapped top-level window, as the X server
// itself reports it (the DAMAGE extension on the root window). Runs the programs in turn, several
// times, and prints the median of each as "name_map_ms=" and "name_frame_ms=" lines.
//
//   start_watch RUNS NAME PROGRAM [ARGUMENTS...] -- NAME PROGRAM [ARGUMENTS...] [-- ...]
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { maxPrograms = 8, maxRuns = 100 };

struct Program {
    const char* name;
    char** argv;
    double mapMs[maxRuns];
    double frameMs[maxRuns];
};

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int count)
{
    qsort(values, (size_t)count, sizeof *values, compare);
    return values[count / 2];
}

static void drain(Display* display)
{
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// One start of the program: 0 when its window showed a frame within the patience.
static int runOnce(Display* display, int damageBase, struct Program* program, int run)
{
    drain(display);
    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(program->argv[0], program->argv);
        _exit(127);
    }
    if (child < 0)
        return 1;
    Window mapped = 0;
    XWindowAttributes where = {0};
    double mapAt = -1, frameAt = -1;
    while (frameAt < 0 && now() - start < 20000) {
        if (!XPending(display)) {
            struct pollfd wait = {ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 50);
            if (waitpid(child, NULL, WNOHANG) == child) {
                fprintf(stderr, "%s ended before showing a window\n", program->name);
                return 1;
            }
            XPending(display);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const double at = now();
        if (event.type == MapNotify && !mapped && !event.xmap.override_redirect) {
            mapped = event.xmap.window;
            mapAt = at;
            XGetWindowAttributes(display, mapped, &where);
        } else if (event.type == damageBase + XDamageNotify && mapped) {
            const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
            const XRectangle* area = &damage->area;
            const int inside = area->x < where.x + where.width && area->x + area->width > where.x
                               && area->y < where.y + where.height && area->y + area->height > where.y;
            if (inside)
                frameAt = at;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    if (frameAt < 0) {
        fprintf(stderr, "%s showed no frame within 20 s\n", program->name);
        return 1;
    }
    program->mapMs[run] = mapAt - start;
    program->frameMs[run] = frameAt - start;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: start_watch RUNS NAME PROGRAM [ARGUMENTS...] [-- NAME PROGRAM ...]\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    if (runs < 1 || runs > maxRuns)
        return 2;
    struct Program programs[maxPrograms];
    int count = 0;
    for (int i = 2; i < argc && count < maxPrograms;) {
        programs[count].name = argv[i];
        programs[count].argv = argv + i + 1;
        int end = i + 1;
        while (end < argc && strcmp(argv[end], "--") != 0)
            ++end;
        argv[end < argc ? end : argc] = NULL;
        ++count;
        i = end + 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    int damageBase = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageBase, &damageError)) {
        fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XDamageCreate(display, root, XDamageReportRawRectangles);

    // One round first, not counted: the caches of the file system and of fontconfig fill there.
    for (int p = 0; p < count; ++p)
        if (runOnce(display, damageBase, &programs[p], 0))
            return 1;
    for (int run = 0; run < runs; ++run)
        for (int p = 0; p < count; ++p)
            if (runOnce(display, damageBase, &programs[p], run))
                return 1;
    for (int p = 0; p < count; ++p) {
        printf("%s_map_ms=%.1f\n", programs[p].name, median(programs[p].mapMs, runs));
        printf("%s_frame_ms=%.1f\n", programs[p].name, median(programs[p].frameMs, runs));
    }
    XCloseDisplay(display);
    return 0;
}
