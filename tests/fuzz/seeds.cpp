// Writes the hand-made seeds of every corpus: small inputs that reach each reader's main paths
// and faults, from which the fuzzer mutates. Run once into tests/fuzz/corpus (the committed
// seeds were written so); the fuzzer's own finds are merged into the same folders.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/uopfixtures.hpp"

namespace {

namespace fs = std::filesystem;
namespace t = quorvane::test;

// Creates the folder and its parents first, so a fresh corpus root needs no setup, and truncates,
// so running the program again replaces each seed rather than adding to it.
void Write(const fs::path& folder, const std::string& name, std::span<const std::byte> bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& folder, const std::string& name, std::string_view text) {
  Write(folder, name, std::as_bytes(std::span(text.data(), text.size())));
}

// Little-endian, low byte first: 0x01020304 goes out as 04 03 02 01, and a value of -1 cast to 32
// bits goes out as FF FF FF FF.
void Put32(std::vector<std::byte>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}

// Mostly zeros with a few marks, so that a whole entry compresses to a few hundred bytes.
std::vector<std::byte> Sparse(std::size_t size) {
  // Marks every 4099th byte with its offset mod 251, so offset 0 holds 0 and offset 4099 holds 83;
  // every other byte stays zero.
  std::vector<std::byte> bytes(size);
  for (std::size_t at = 0; at < size; at += 4099) bytes[at] = static_cast<std::byte>(at % 251);
  return bytes;
}

void Containers(const fs::path& folder) {
  {
    t::ContainerSpec layout;
    layout.capacity = 2;
    layout.entries = {t::MapEntryOf(0, 0, t::RandomBytes(196, 1))};
    Write(folder, "one-block", t::BuildContainer(layout).bytes);
    // The same layout built again; the cut seed drops the last 50 bytes of that build.
    const auto whole = t::BuildContainer(layout).bytes;
    Write(folder, "cut-short", std::span(whole).first(whole.size() - 50));
  }
  {
    t::ContainerSpec layout;
    layout.capacity = 2;
    layout.entries = {t::MapEntryOf(1, 0, Sparse(t::MapEntryBytes), true),
                      t::MapEntryOf(1, 1, t::RandomBytes(392, 2)), t::OtherEntry(0x1234, 20, 3)};
    layout.entries[1].dataHeader = t::RandomBytes(8, 4);
    layout.tablesBackwards = true;
    layout.gap = 3;
    Write(folder, "zlib-and-plain-two-tables", t::BuildContainer(layout).bytes);
  }
  {
    t::ContainerSpec layout;
    layout.capacity = 3;
    layout.entries = {t::MapEntryOf(7, 0, Sparse(t::MapEntryBytes), true),
                      t::MapEntryOf(7, 1, Sparse(t::MapEntryBytes), true),
                      t::MapEntryOf(7, 2, t::RandomBytes(20, 5), true)};
    layout.tables = {{0, -1, 1}, {-1, 2}};
    Write(folder, "facet7-unused-rows", t::BuildContainer(layout).bytes);
    // Only the file count changes from the seed before, so the two seeds differ in that one field.
    layout.fileCount = 4;
    Write(folder, "wrong-file-count", t::BuildContainer(layout).bytes);
  }
}

// Grid, index length, index, statics: the form the statics target reads.
std::vector<std::byte> StaticsInput(std::uint8_t blocksPerColumn, std::uint8_t columns,
                                    const std::vector<std::vector<std::int64_t>>& entries,
                                    const std::vector<std::vector<std::uint8_t>>& records,
                                    std::size_t padding = 0) {
  std::vector<std::byte> out{std::byte{blocksPerColumn}, std::byte{columns}};
  // Each index entry is 12 bytes, and only two length bytes are written, so the index must stay
  // under 65536 bytes, at most 5461 entries; four entries give 48, written as 0x30 0x00.
  const std::size_t indexBytes = entries.size() * 12;
  out.push_back(static_cast<std::byte>(indexBytes & 0xFF));
  out.push_back(static_cast<std::byte>(indexBytes >> 8));
  for (const auto& e : entries) {
    // Lookup, then length, then a zero word; a lookup of -1 is written as FF FF FF FF.
    Put32(out, static_cast<std::uint32_t>(e[0]));
    Put32(out, static_cast<std::uint32_t>(e[1]));
    Put32(out, 0);
  }
  // Each record is 7 bytes, so an entry's length counts sevens: in the clean seed, {0, 14} covers
  // the first two records and {14, 7} the third.
  for (const auto& r : records) {
    // Tile 0x0123, then x, y, z, and hue 0.
    for (std::byte b : {std::byte{0x23}, std::byte{0x01}, std::byte{r[0]}, std::byte{r[1]},
                        std::byte{r[2]}, std::byte{0}, std::byte{0}}) {
      out.push_back(b);
    }
  }
  // Trailing bytes shorter than a record, not covered by any whole record.
  out.insert(out.end(), padding, std::byte{0x5A});
  return out;
}

void Statics(const fs::path& folder) {
  Write(
      folder, "clean",
      StaticsInput(2, 2, {{0, 14}, {-1, 0}, {14, 7}, {21, 0}}, {{0, 0, 5}, {7, 7, 0}, {3, 4, 9}}));
  // A 2 by 3 grid of 6 blocks with 8 entries and 33 bytes of statics: a negative lookup, a length
  // of 10 that is not a multiple of 7, {7, 700} ending far past the file, repeated entries, and
  // records with an x or y of 9.
  Write(
      folder, "every-fault",
      StaticsInput(2, 3, {{-5, 7}, {0, 10}, {7, 700}, {0, 14}, {0, 14}, {7, 14}, {14, 7}, {-1, 99}},
                   {{0, 0, 0}, {1, 9, 0}, {9, 1, 0}, {2, 2, 2}}, 5));
  std::vector<std::vector<std::uint8_t>> many(1030, {1, 1, 1});
  // One entry covering 1030 records, 7210 bytes, in a single block.
  Write(folder, "large-block", StaticsInput(1, 1, {{0, 1030 * 7}}, many));
  // An index of 17 bytes: one whole entry and five bytes of the next.
  std::vector<std::byte> cut = StaticsInput(4, 1, {{0, 7}, {7, 7}}, {{0, 0, 0}, {1, 1, 1}});
  // Only the low length byte changes, from 24 to 17, so the index's last seven bytes become the
  // start of the statics.
  cut[2] = std::byte{17};
  Write(folder, "index-cut-mid-entry", cut);
}

void Definitions(const fs::path& folder) {
  WriteText(folder, "lists",
            "[Water]\nMap=168,169,0x1A9,$aa,x1F\n[Mountains]\nMap=\"1\",\"2\" 3\n[Empty]\n");
  WriteText(folder, "odd-forms",
            "; a comment\r\n[Bad]\r\nMap=12,abc\r\n[none]\r\nMap=1\r\n [  Spaced ]  \r\n"
            " map = \"  3 4 \" \r\n[MIXED]\r\nMap='7'\r\nmap=8\r\n");
  WriteText(folder, "bom-and-no-sections", "\xEF\xBB\xBFMap=1\nkey=value\n[A]Map=2\n");
}

void SkipLists(const fs::path& folder) {
  WriteText(folder, "plain", "1,2,3");
  // Each hex prefix the integer rule accepts, with spaces and a tab around entries, and a negative
  // zero.
  WriteText(folder, "bases-and-blanks", " 0x10 , $ff,\t x1F ,-0");
  WriteText(folder, "quoted", "\"1\"\"2\",,3,\"4");
  // 70000 and -1 parse but lie outside the tile range; 2147483648 is one past the signed 32-bit
  // maximum.
  WriteText(folder, "out-of-range", "70000,-1,65535,2147483648");
  WriteText(folder, "not-a-number", "12 abc");
}

void Integers(const fs::path& folder) {
  WriteText(folder, "zero", "0");
  WriteText(folder, "lowest", "-2147483648");
  WriteText(folder, "highest", "  +2147483647");
  WriteText(folder, "past-highest", "2147483648");
  WriteText(folder, "hex-forms", "-$80000000");
  WriteText(folder, "hex-zero-x", "0X7fffFFFF");
  // The zeros make the text long, but only the significant digits count, so the value is -12.
  WriteText(folder, "leading-zeros", "-0000000000000000000000000012");
  WriteText(folder, "trailing-blank", "1 ");
  // A prefix with no digits after it, which the rule refuses.
  WriteText(folder, "prefix-only", "x");
}

}  // namespace

// Takes exactly one root; each reader's seeds go into their own subfolder, and a wrong argument
// count exits with 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  Containers(root / "uop");
  Statics(root / "statics");
  Definitions(root / "definitions");
  SkipLists(root / "skiplist");
  Integers(root / "intparse");
  return 0;
}
