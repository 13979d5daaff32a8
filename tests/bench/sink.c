// sink SOCKET FILE: the log service of the start-up rows that write into the
// machine's log.  Binds the datagram socket SOCKET and appends each datagram
// to FILE, a line each, until it is stopped: the bench reads the last line
// back to see that a record reached it, and pays nothing for a real daemon's
// parsing in the rows it times.
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  FILE* out = fopen(argv[2], "a");
  if (fd < 0 || !out || bind(fd, (struct sockaddr*)&address, sizeof address) != 0) return 1;
  static char datagram[65536];
  for (;;) {
    ssize_t n = recv(fd, datagram, sizeof datagram, 0);
    if (n < 0) continue;
    fwrite(datagram, 1, (size_t)n, out);
    fputc('\n', out);
    fflush(out);
  }
}
