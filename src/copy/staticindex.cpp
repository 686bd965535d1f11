#include "copy/staticindex.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/layout.hpp"

namespace quorvane {
namespace {

constexpr std::size_t EntrySize = StaticIndexEntryLayout::Size;

// On a little-endian machine an entry in memory holds the very bytes of its file form: a column
// of entries moves between the file and the table in one copy.
constexpr bool FileFormInMemory =
    std::endian::native == std::endian::little && sizeof(StaticIndexEntry) == EntrySize &&
    offsetof(StaticIndexEntry, lookup) == StaticIndexEntryLayout::LookupOffset &&
    offsetof(StaticIndexEntry, length) == StaticIndexEntryLayout::LengthOffset &&
    offsetof(StaticIndexEntry, extra) == StaticIndexEntryLayout::ExtraOffset;

// Column c's rows entries, from the file form at p into the table and back.
void ReadColumn(const std::byte* p, int c, int rows, StaticIndexTable& table) {
  if constexpr (FileFormInMemory) {
    // A piece read straight into the table is in place already.
    void* column = &table.At(c, 0);
    if (column != p) std::memcpy(column, p, static_cast<std::size_t>(rows) * EntrySize);
  } else {
    for (int r = 0; r < rows; ++r, p += EntrySize) table.At(c, r) = ReadIndexEntry(p);
  }
}
void WriteColumn(std::byte* p, int c, int rows, const StaticIndexTable& table) {
  if constexpr (FileFormInMemory) {
    std::memcpy(p, &table.At(c, 0), static_cast<std::size_t>(rows) * EntrySize);
  } else {
    for (int r = 0; r < rows; ++r, p += EntrySize) WriteIndexEntry(p, table.At(c, r));
  }
}

// The digit of the file that each facet size is usually stored in, as the progress texts show it.
// The text follows the size, not the file's name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> IndexDigits = {{
    {"7168x4096", "0"},
    {"6144x4096", "0"},
    {"2304x1600", "2"},
    {"2560x2048", "3"},
    {"1448x1448", "4"},
}};

std::string_view DigitOf(std::string_view sizeText) {
  for (const auto& [text, digit] : IndexDigits) {
    if (text == sizeText) return digit;
  }
  return {};
}

const char* RoleWord(IndexRole role) {
  return role == IndexRole::Source ? "source" : "destination";
}

std::uint64_t BytesOf(const IndexGeometry& geometry) {
  return std::uint64_t(static_cast<unsigned>(geometry.columns)) *
         static_cast<unsigned>(geometry.rows) * EntrySize;
}

// Index files are read and written in pieces of about this size, from start to end.
constexpr std::size_t PieceTarget = 1 << 20;

int ColumnsPerPiece(const IndexGeometry& g) {
  const std::size_t column = static_cast<std::size_t>(g.rows) * EntrySize;
  return static_cast<int>(std::max<std::size_t>(1, PieceTarget / column));
}

std::size_t PieceBytes(const IndexGeometry& g, int columns) {
  return static_cast<std::size_t>(columns) * static_cast<std::size_t>(g.rows) * EntrySize;
}

std::uint64_t ColumnOffset(const IndexGeometry& g, int column) { return PieceBytes(g, column); }

// Percent after column c of a pass over `columns` columns; the last column shows 100.
int ColumnPercent(int column, int columns) {
  return columns <= 1 ? 100 : column * 100 / (columns - 1);
}

DirectFile OpenIndex(IndexRole role, const std::string& path) {
  return role == IndexRole::Source
             ? DirectFile::Open(path, OpenMode::ReadOnly, "Read source static")
             : DirectFile::Open(path, OpenMode::ReadWrite, "Read destination static");
}

void RequireLength(const DirectFile& file, std::uint64_t size, const IndexGeometry& geometry) {
  const std::uint64_t needed = BytesOf(geometry);
  if (size < needed) {
    throw IoError("Reading from " + Quoted(file.Path()) + " failed. The static index holds " +
                  std::to_string(size) + " bytes; a map of " + std::to_string(geometry.columns) +
                  " x " + std::to_string(geometry.rows) + " blocks needs " +
                  std::to_string(needed) + ".");
  }
}

// Fills the table column by column from the entries of pieces of whole columns, in the load's
// progress window; piece(first, last) gives the entries of columns first to last - 1.
template <typename PieceOf>
void FillColumns(IndexRole role, const IndexGeometry& g, StaticIndexTable& table,
                 ProgressWindows& progress, const PieceOf& piece) {
  auto window = progress.Open();
  window->SetInfo(std::string(role == IndexRole::Source ? "Reading source file: Staidx"
                                                        : "Reading destination file: Staidx") +
                  g.digit + ".mul");
  const int perPiece = ColumnsPerPiece(g);
  for (int first = 0; first < g.columns; first += perPiece) {
    const int last = std::min(first + perPiece, g.columns);
    const std::byte* p = piece(first, last);
    for (int c = first; c < last; ++c) {
      ReadColumn(p, c, g.rows, table);
      p += static_cast<std::size_t>(g.rows) * EntrySize;
      window->SetPercent(ColumnPercent(c, g.columns));
      window->ProcessMessages();
    }
  }
}

}  // namespace

static_assert(std::is_trivially_copyable_v<StaticIndexEntry> &&
              std::is_trivially_destructible_v<StaticIndexEntry>);

namespace {

// The memory comes from the system, not from new: no entry lives in it until one is made there.
// A move of the bytes onto themselves makes them (C++20 lets memmove create the objects of
// trivially copyable types in its destination) with the values their bytes hold, here zero,
// which is what std::start_lifetime_as_array does. glibc's memmove returns at once for a move
// onto itself, so the pages a smaller map never loads stay untouched.
StaticIndexEntry* StartEntries(std::byte* memory, std::size_t count) {
  return std::launder(static_cast<StaticIndexEntry*>(
      std::memmove(memory, memory, count * sizeof(StaticIndexEntry))));
}

}  // namespace

static_assert(StaticIndexTable::FullBytes == static_cast<std::size_t>(StaticIndexTable::Columns) *
                                                 StaticIndexTable::Rows * sizeof(StaticIndexEntry));

StaticIndexTable::StaticIndexTable()
    : memory_(FullBytes),
      entries_(StartEntries(memory_.Data(), FullBytes / sizeof(StaticIndexEntry))) {}

namespace {

// The caller's memory for a table, refused before any entry is made in it when it is not a
// table's room.
std::byte* TableRoom(std::span<std::byte> memory) {
  if (memory.size() != StaticIndexTable::FullBytes) {
    throw std::logic_error("a static index table needs its full room");
  }
  return memory.data();
}

}  // namespace

StaticIndexTable::StaticIndexTable(std::span<std::byte> memory)
    : entries_(StartEntries(TableRoom(memory), FullBytes / sizeof(StaticIndexEntry))) {}

void WriteIndexEntry(std::byte* p, const StaticIndexEntry& entry) {
  WriteI32LE(p + StaticIndexEntryLayout::LookupOffset, entry.lookup);
  WriteU32LE(p + StaticIndexEntryLayout::LengthOffset, entry.length);
  WriteU32LE(p + StaticIndexEntryLayout::ExtraOffset, entry.extra);
}

IndexGeometry ChooseIndexGeometry(IndexRole role, std::string_view sizeText,
                                  std::int32_t blocksPerColumn, std::uint64_t indexFileBytes) {
  if (const MapGeometry* known = FindGeometry(sizeText)) {
    return {known->blocksAcross, known->blocksPerColumn, std::string(DigitOf(sizeText))};
  }
  // A custom map knows only its blocks per column; its columns are what the index file holds.
  if (blocksPerColumn < 1) {
    throw InputRefused(std::string("Cannot copy statics: the custom height of the ") +
                       RoleWord(role) + " map must be at least 8.");
  }
  if (blocksPerColumn > StaticIndexTable::Rows) {
    throw InputRefused(std::string("Cannot copy statics: the custom height of the ") +
                       RoleWord(role) + " map gives " + std::to_string(blocksPerColumn) +
                       " blocks per column, more than the " +
                       std::to_string(StaticIndexTable::Rows) + " a static index can hold.");
  }
  const std::uint64_t columns =
      indexFileBytes / (static_cast<std::uint64_t>(blocksPerColumn) * EntrySize);
  const int capped = columns > static_cast<std::uint64_t>(StaticIndexTable::Columns)
                         ? StaticIndexTable::Columns
                         : static_cast<int>(columns);
  return {capped, blocksPerColumn, std::string()};
}

OpenStaticIndex OpenStaticIndexFile(IndexRole role, const std::string& path,
                                    std::string_view sizeText, std::int32_t blocksPerColumn) {
  // A custom size is refused before its file is touched; its columns need the file's length.
  if (!FindGeometry(sizeText)) ChooseIndexGeometry(role, sizeText, blocksPerColumn, 0);
  DirectFile file = OpenIndex(role, path);
  const std::uint64_t size = file.Size();
  IndexGeometry geometry = ChooseIndexGeometry(role, sizeText, blocksPerColumn, size);
  RequireLength(file, size, geometry);
  return {std::move(file), std::move(geometry), size};
}

namespace {

// Whether a table holds the entries of an index of this geometry as its file does.
bool TableForm(const IndexGeometry& geometry) {
  return FileFormInMemory && geometry.rows == StaticIndexTable::Rows;
}

}  // namespace

std::span<const std::byte> FileFormOf(const StaticIndexTable& table,
                                      const IndexGeometry& geometry) {
  if (!TableForm(geometry)) return {};
  return {reinterpret_cast<const std::byte*>(&table.At(0, 0)),
          static_cast<std::size_t>(BytesOf(geometry))};
}

std::span<std::byte> FileFormOf(StaticIndexTable& table, const IndexGeometry& geometry) {
  const std::span<const std::byte> form = FileFormOf(std::as_const(table), geometry);
  return {reinterpret_cast<std::byte*>(&table.At(0, 0)), form.size()};
}

void LoadStaticIndexTable(IndexRole role, const OpenStaticIndex& index, StaticIndexTable& table,
                          ProgressWindows& progress) {
  // Read in pieces of whole columns, from the start: into the table itself where it holds the
  // file's form, otherwise through a piece of memory of its own.
  const IndexGeometry& g = index.geometry;
  const std::span<std::byte> own = FileFormOf(table, g);
  std::unique_ptr<std::byte[]> piece;
  if (own.empty()) {
    piece = std::make_unique_for_overwrite<std::byte[]>(PieceBytes(g, ColumnsPerPiece(g)));
  }
  FillColumns(role, g, table, progress, [&](int first, int last) {
    std::byte* into = own.empty() ? piece.get() : own.data() + ColumnOffset(g, first);
    index.file.ReadAt(ColumnOffset(g, first), {into, PieceBytes(g, last - first)});
    return into;
  });
}

std::vector<std::byte> ReadPastGeometry(const OpenStaticIndex& index) {
  const std::uint64_t start = BytesOf(index.geometry);
  std::vector<std::byte> past(static_cast<std::size_t>(index.size - start));
  index.file.ReadAt(start, past);
  return past;
}

StaticIndexFile ReadStaticIndexFile(IndexRole role, const std::string& path,
                                    std::string_view sizeText, std::int32_t blocksPerColumn) {
  const OpenStaticIndex index = OpenStaticIndexFile(role, path, sizeText, blocksPerColumn);
  const auto bytes = static_cast<std::size_t>(BytesOf(index.geometry));
  StaticIndexFile read{
      index.geometry, LargeBuffer(TableForm(index.geometry) ? StaticIndexTable::FullBytes : bytes)};
  index.file.ReadAt(0, read.bytes.Bytes().first(bytes));
  return read;
}

std::unique_ptr<StaticIndexTable> SourceTable(StaticIndexFile& file, ProgressWindows& progress) {
  auto table = file.bytes.Size() == StaticIndexTable::FullBytes && TableForm(file.geometry)
                   ? std::make_unique<StaticIndexTable>(file.bytes.Bytes())
                   : std::make_unique<StaticIndexTable>();
  // Copies nothing where the table stands in the bytes read.
  FillColumns(IndexRole::Source, file.geometry, *table, progress, [&](int first, int /*last*/) {
    return file.bytes.Data() + ColumnOffset(file.geometry, first);
  });
  return table;
}

void WriteStaticIndexTable(const IndexBytesSink& sink, const IndexGeometry& geometry,
                           const StaticIndexTable& table, ProgressWindows& progress,
                           std::span<const std::byte> pastGeometry) {
  auto window = progress.Open();
  window->SetInfo("Writing destination file: Staidx" + geometry.digit + ".mul");

  // Where the table holds the file's form, the pieces are its own memory.
  const std::span<const std::byte> own = FileFormOf(table, geometry);
  const int perPiece = ColumnsPerPiece(geometry);
  std::unique_ptr<std::byte[]> piece;
  if (own.empty()) {
    piece = std::make_unique_for_overwrite<std::byte[]>(PieceBytes(geometry, perPiece));
  }
  for (int first = 0; first < geometry.columns; first += perPiece) {
    const int last = std::min(first + perPiece, geometry.columns);
    std::byte* p = piece.get();
    for (int c = first; c < last; ++c) {
      if (own.empty()) {
        WriteColumn(p, c, geometry.rows, table);
        p += static_cast<std::size_t>(geometry.rows) * EntrySize;
      }
      window->SetPercent(ColumnPercent(c, geometry.columns));
      window->ProcessMessages();
    }
    const std::size_t bytes = PieceBytes(geometry, last - first);
    const std::uint64_t offset = ColumnOffset(geometry, first);
    sink(offset, own.empty() ? std::span<const std::byte>(piece.get(), bytes)
                             : own.subspan(static_cast<std::size_t>(offset), bytes));
  }
  sink(BytesOf(geometry), pastGeometry);
}

namespace {

// The repair of entries [first, first + count) of a file of `total` entries, whose bytes are
// `bytes`. The bar only moves when its value changes, so it is set once per step rather than
// per entry.
void RepairEntries(std::span<std::byte> bytes, std::uint64_t first, std::uint64_t total,
                   ProgressWindow& window, int& shown) {
  const std::uint64_t count = bytes.size() / EntrySize;
  for (std::uint64_t i = first; i < first + count; ++i) {
    const int percent = static_cast<int>(i * 100 / total);
    if (percent != shown) {
      window.SetPercent(percent);
      shown = percent;
    }
    std::byte* entry = bytes.data() + (i - first) * EntrySize;
    if (ReadU32LE(entry + StaticIndexEntryLayout::LengthOffset) == 0) {
      WriteI32LE(entry + StaticIndexEntryLayout::LookupOffset, StaticIndexEntryLayout::NoStatics);
    }
  }
}

std::unique_ptr<ProgressWindow> OpenRepairWindow(ProgressWindows& progress) {
  auto window = progress.Open();
  window->SetInfo("Repairing staidx file for CentrED");
  window->SetSecondLine("");
  window->ProcessMessages();
  return window;
}

}  // namespace

void WriteRepairedIndex(std::span<std::byte> index, const IndexBytesSink& sink,
                        ProgressWindows& progress) {
  const auto window = OpenRepairWindow(progress);
  const std::uint64_t n = index.size() / EntrySize;
  const std::uint64_t perPiece = PieceTarget / EntrySize;
  int shown = -1;
  for (std::uint64_t first = 0; first < n; first += perPiece) {
    const std::uint64_t count = std::min(perPiece, n - first);
    const std::span<std::byte> piece = index.subspan(static_cast<std::size_t>(first * EntrySize),
                                                     static_cast<std::size_t>(count * EntrySize));
    RepairEntries(piece, first, n, *window, shown);
    sink(first * EntrySize, piece);
  }
  const std::size_t whole = static_cast<std::size_t>(n * EntrySize);
  if (whole < index.size()) sink(whole, index.subspan(whole));
}

}  // namespace quorvane
