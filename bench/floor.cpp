// The raw I/O floor of a job: streams the job's input files through one 1 MiB buffer with plain
// read() and writes as many bytes as the job writes with plain write(). It moves the same bytes
// as the job without holding them, so nothing can do the job faster on this machine.
//
//   quorvane-bench-floor [--sync] [--replace] OUTPUT OUTPUT-BYTES [INPUT...]
//
// --sync flushes the output to the disk before closing it, as a save that must survive a crash
// does; without it the floor is plain read() and write() only.
//
// --replace writes OUTPUT.new and renames it over OUTPUT, then flushes the folder, as a save
// replaces a file. The caller leaves a file at OUTPUT first: on a file system mounted with
// `discard`, freeing the old file's blocks costs tens of milliseconds for a full map, which a job
// that replaces its files pays and a floor that writes a new file would not.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t BufferBytes = 1 << 20;

int Fail(const char* what, const char* path) {
  std::fprintf(stderr, "%s %s: %s\n", what, path, std::strerror(errno));
  return 1;
}

// Takes a leading flag off the arguments when it is there.
bool TakeFlag(int& argc, char**& argv, const char* flag) {
  if (argc < 2 || std::strcmp(argv[1], flag) != 0) return false;
  --argc;
  ++argv;
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = TakeFlag(argc, argv, "--sync");
  const bool replace = TakeFlag(argc, argv, "--replace");
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: quorvane-bench-floor [--sync] [--replace] OUTPUT OUTPUT-BYTES "
                 "[INPUT...]\n");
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

  const std::string target = argv[1];
  const std::string written = replace ? target + ".new" : target;
  const int out = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return Fail("Cannot create", written.c_str());
  unsigned long long left = outputBytes;
  while (left > 0) {
    const std::size_t chunk = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    const ssize_t n = ::write(out, buffer.data(), chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("Cannot write", written.c_str());
    left -= static_cast<unsigned long long>(n);
  }
  if (sync && ::fdatasync(out) != 0) return Fail("Cannot flush", written.c_str());
  if (::close(out) != 0) return Fail("Cannot close", written.c_str());
  if (!replace) return 0;
  if (::rename(written.c_str(), target.c_str()) != 0) return Fail("Cannot rename", argv[1]);
  if (sync) {
    const std::string folder = FolderOf(target);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return Fail("Cannot open", folder.c_str());
    if (::fsync(dir) != 0) return Fail("Cannot flush", folder.c_str());
    ::close(dir);
  }
  return 0;
}
