/* The least a program can do on a terminal: write one line. The start-up time of effrad is
   compared with this. */
#include <unistd.h>

int main(void) {
    static const char line[] = "hello\n";
    return write(STDOUT_FILENO, line, sizeof line - 1) == sizeof line - 1 ? 0 : 1;
}
