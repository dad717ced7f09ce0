// A reader of a named pipe that stops reading: it opens the pipe, makes it
// as small as the system allows (one page), says "open", reads nothing, says
// "full" once the pipe has no room left for a row of the frame log, and then
// waits until it is killed. For the end-to-end test of a frame log whose
// reader has stalled.
//
// usage: stalled-reader FIFO

#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FIFO\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    int size = fcntl(fd, F_SETPIPE_SZ, 4096);
    if (size <= 0)
        size = fcntl(fd, F_GETPIPE_SZ);
    std::printf("open\n");
    std::fflush(stdout);
    // A row of the log is some 40 to 60 bytes.
    for (int held = 0; held < size - 128;) {
        usleep(20000);
        if (ioctl(fd, FIONREAD, &held) != 0)
            return 1;
    }
    std::printf("full\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
