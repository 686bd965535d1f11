#pragma once

// What a map file's name and first bytes say about its kind.

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A file is a container when it starts with the container magic, whatever its name; a name
// ending in ".uop" (any case) only decides that a file without the magic is refused.
bool HasUopName(std::string_view path);
// True when the file exists and starts with the container magic; reads four bytes.
bool StartsWithUopMagic(const std::string& path);
// n of a file named "map<n>LegacyMUL.uop" (any case, n from 0 to 9), nothing for other names.
std::optional<int> FacetNumberOfUopName(std::string_view path);
// "map<n>LegacyMUL.uop", the name the client gives the container of map n.
std::string UopFileName(int facet);

}  // namespace quorvane
