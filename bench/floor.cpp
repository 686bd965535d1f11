// The raw I/O floor of a job: streams the job's input files through one 1 MiB buffer with plain
// read() and writes as many bytes as the job writes with plain write(). It moves the same bytes
// as the job without holding them, so nothing can do the job faster on this machine.
//
//   quorvane-bench-floor [--sync] [--replace] [--patch TARGET LIST UNIT] OUTPUT OUTPUT-BYTES
//                        [INPUT...]
//
// --sync flushes the output to the disk before closing it, as a save that must survive a crash
// does; without it the floor is plain read() and write() only.
//
// --replace writes OUTPUT.new and renames it over OUTPUT, then flushes the folder, as a save
// replaces a file. The caller leaves a file at OUTPUT first: on a file system mounted with
// `discard`, freeing the old file's blocks costs tens of milliseconds for a full map, which a job
// that replaces its files pays and a floor that writes a new file would not.
//
// --patch writes UNIT bytes in place at n x UNIT of the existing file TARGET for every block
// number n the file LIST holds (little-endian 32-bit numbers; each block once, in ascending
// order), as a command that patches scattered blocks of a file in place does: one write for each,
// whose pages the system writes back later, as it does those of a map changed in place.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The blocks LIST names, each once, in ascending order; false, with a message, when it cannot
// be read.
bool ReadBlockList(const char* path, std::vector<std::uint32_t>& blocks) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    Fail("Cannot open", path);
    return false;
  }
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read", path);
      ::close(fd);
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    blocks.push_back(static_cast<std::uint32_t>(bytes[at]) |
                     static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                     static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return true;
}

// Writes `unit` bytes at every listed block of `target` in place; 0, or 1 with a message.
int Patch(const char* target, const std::vector<std::uint32_t>& blocks, std::size_t unit) {
  const int fd = ::open(target, O_WRONLY);
  if (fd < 0) return Fail("Cannot open", target);
  const std::vector<char> bytes(unit, '\x5A');
  for (const std::uint32_t block : blocks) {
    const auto offset = static_cast<off_t>(static_cast<std::uint64_t>(block) * unit);
    if (::pwrite(fd, bytes.data(), unit, offset) != static_cast<ssize_t>(unit)) {
      Fail("Cannot write", target);
      ::close(fd);
      return 1;
    }
  }
  if (::close(fd) != 0) return Fail("Cannot close", target);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = TakeFlag(argc, argv, "--sync");
  const bool replace = TakeFlag(argc, argv, "--replace");
  const char* patchTarget = nullptr;
  std::vector<std::uint32_t> patchBlocks;
  std::size_t patchUnit = 0;
  if (TakeFlag(argc, argv, "--patch")) {
    if (argc < 4) {
      std::fprintf(stderr, "--patch takes TARGET LIST UNIT\n");
      return 2;
    }
    patchTarget = argv[1];
    if (!ReadBlockList(argv[2], patchBlocks)) return 1;
    patchUnit = std::strtoul(argv[3], nullptr, 10);
    if (patchUnit == 0) {
      std::fprintf(stderr, "UNIT must be a number of bytes\n");
      return 2;
    }
    argc -= 3;
    argv += 3;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: quorvane-bench-floor [--sync] [--replace] [--patch TARGET LIST UNIT] "
                 "OUTPUT OUTPUT-BYTES [INPUT...]\n");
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

  if (patchTarget != nullptr) {
    if (const int failed = Patch(patchTarget, patchBlocks, patchUnit)) return failed;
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
