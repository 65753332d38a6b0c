/* Preloaded into every process of a test run in the sanitizer build. Mesa unloads its
 * OpenGL driver when the X display closes; the memory that driver still held through its
 * own globals would then be reported as leaked, with no name of the library left to tell
 * whose it was. With no library ever unloaded, LeakSanitizer sees that memory as still
 * reachable and names the library of everything it does report. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
