#pragma once

// What the fuzz targets share: the entry point libFuzzer calls, scratch files for readers that
// only take a path, and a check that stops the run at once when a property fails.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace quorvane::fuzz {

// The input as bytes.
inline std::span<const std::byte> BytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

// Writes the bytes to a file of this name in a folder of the process's own, made on first use
// and removed at exit, and returns its path. The same name is overwritten by the next input.
std::string ScratchFile(const std::string& name, std::span<const std::byte> bytes);

// Ends the process with the message when a property of a reader does not hold; libFuzzer keeps
// the input that did it, and a replay of the corpus fails.
void Require(bool holds, const char* what);

}  // namespace quorvane::fuzz
