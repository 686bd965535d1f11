/*
 * Gives fuzz targets a scratch file in one folder per process and a property check that aborts.
 * The folder is made on the first ScratchFile call, and its destructor removes it when static
 * objects are destroyed. Each call overwrites the named file with the new input.
 */
#include "fuzzsupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace quorvane::fuzz {
namespace {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    // Tries up to 100 random names. create_directory returns false when the folder already exists,
    // so only a folder made here is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("quorvane-fuzz-" + std::to_string(random()));
      if (fs::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no scratch folder could be made in the temporary folder");
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

std::string ScratchFile(const std::string& name, std::span<const std::byte> bytes) {
  // Made on the first call and reused by every later call.
  static const ScratchFolder folder;
  const fs::path path = folder.Path() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed flush show in the stream state as well.
  out.close();
  if (!out) throw std::runtime_error("cannot write the scratch file " + path.string());
  return path.string();
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "Property broken: %s\n", what);
  // abort rather than an exception, so the fuzzer records a crash with this input.
  std::abort();
}

}  // namespace quorvane::fuzz
