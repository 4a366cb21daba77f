/* portscout-probe: which reader ports are present?
 *
 * Loads libPortscout.so by path, the way any program may, and walks the
 * reader ports by feeding each answer back in, as Veltrim's automatic USB
 * open does. Without an argument it uses the library beside this program.
 *
 * Exit status: 0 ports found, 1 none, 2 library not usable.
 */
#include <dlfcn.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef int32_t (*portscout_fn)(int32_t);

static int library_beside_program(char *out, size_t size)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = '\0';
    char *slash = strrchr(self, '/');
    if (!slash)
        return -1;
    *slash = '\0';
    if ((size_t)snprintf(out, size, "%s/libPortscout.so", self) >= size)
        return -1;
    return 0;
}

int main(int argc, char **argv)
{
    char path[PATH_MAX];
    if (argc > 2 || (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")))) {
        fprintf(stderr, "usage: %s [path/to/libPortscout.so]\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        snprintf(path, sizeof path, "%s", argv[1]);
    } else if (library_beside_program(path, sizeof path) != 0) {
        fprintf(stderr, "portscout-probe: cannot find the program folder\n");
        return 2;
    }

    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "portscout-probe: %s\n", dlerror());
        return 2;
    }
    portscout_fn portscout = (portscout_fn)dlsym(lib, "Portscout");
    if (!portscout) {
        fprintf(stderr, "portscout-probe: %s\n", dlerror());
        dlclose(lib);
        return 2;
    }

    int found = 0;
    /* Only a rising answer counts, so a misbehaving library cannot loop us. */
    for (int32_t after = 0;;) {
        int32_t port = portscout(after);
        if (port <= after)
            break;
        printf("COM%d\n", (int)port);
        ++found;
        after = port;
    }
    if (!found)
        printf("no reader port present\n");
    dlclose(lib);
    return found ? 0 : 1;
}
