// The raw I/O floor of a job: streams the job's input files through one 1 MiB buffer with plain
// read() and writes as many bytes as the job writes with plain write(). It moves the same bytes
// as the job without holding them, so nothing can do the job faster on this machine.
//
//   quorvane-bench-floor [--sync] OUTPUT OUTPUT-BYTES [INPUT...]
//
// --sync flushes the output to the disk before closing it, as a save that must survive a crash
// does; without it the floor is plain read() and write() only.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t BufferBytes = 1 << 20;

int Fail(const char* what, const char* path) {
  std::fprintf(stderr, "%s %s: %s\n", what, path, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
  if (sync) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane-bench-floor [--sync] OUTPUT OUTPUT-BYTES [INPUT...]\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long long outputBytes = std::strtoull(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0') {
    std::fprintf(stderr, "OUTPUT-BYTES must be a number\n");
    return 2;
  }

  std::vector<char> buffer(BufferBytes, '\x5A');
  for (int i = 3; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    if (fd < 0) return Fail("Cannot open", argv[i]);
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0 && errno != EINTR) return Fail("Cannot read", argv[i]);
    }
    ::close(fd);
  }

  const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return Fail("Cannot create", argv[1]);
  unsigned long long left = outputBytes;
  while (left > 0) {
    const std::size_t chunk = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    const ssize_t n = ::write(out, buffer.data(), chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("Cannot write", argv[1]);
    left -= static_cast<unsigned long long>(n);
  }
  if (sync && ::fdatasync(out) != 0) return Fail("Cannot flush", argv[1]);
  if (::close(out) != 0) return Fail("Cannot close", argv[1]);
  return 0;
}
