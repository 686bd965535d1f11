/*
 * Writes and reads the journals that record renames still to be done and container checksums still
 * to be brought up to date. Journal's constructor encodes the contents with Encode and puts one
 * copy, named by its JournalKind, in each folder that FoldersOf finds; Remove deletes those copies
 * once the work is done. FinishJournals, run by a later command, reads a copy back with Decode,
 * takes write locks on every path it names, redoes the work in Finish and then deletes every copy.
 * The notice handler is one process-wide function shared by Finish and SetJournalNoticeHandler.
 */
#include "core/journal.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/filelock.hpp"
#include "core/filepaths.hpp"
#include "core/mapfile.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {
namespace {

constexpr std::string_view Header = "quorvane journal 1\n";
// Decode looks for the last occurrence of this word, so a path that itself contains "end " earlier
// in the text does not end the records early.
constexpr std::string_view Trailer = "end ";

// One fixed name per kind: a folder holds at most one journal of each kind, and a newer one of the
// same kind replaces the older.
std::string NameOf(JournalKind kind) {
  return kind == JournalKind::Commit ? ".quorvane-commit.journal" : ".quorvane-checksums.journal";
}

constexpr JournalKind Kinds[] = {JournalKind::Commit, JournalKind::Checksums};

JournalNotice& NoticeHandler() {
  static JournalNotice handler;
  return handler;
}

std::uint32_t Crc(std::string_view text) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Paths may hold any byte, a line end too: each is written with its length before it.
std::string Encode(const JournalContents& contents) {
  // A move from "a.tmp" to "a" becomes "move 5 1\na.tmpa\n": the two lengths tell Decode where one
  // path ends and the next begins, and the closing line end lets it check that the record is
  // whole.
  std::string text(Header);
  for (const JournalMove& m : contents.moves) {
    text += "move " + std::to_string(m.from.size()) + ' ' + std::to_string(m.to.size()) + '\n' +
            m.from + m.to + '\n';
  }
  for (const JournalChecksums& c : contents.checksums) {
    text += "checksums " + std::to_string(c.container.size()) + ' ' + std::to_string(c.facet) +
            ' ' + std::to_string(c.first) + ' ' + std::to_string(c.last) + '\n' + c.container +
            '\n';
  }
  // The CRC covers the header and every record but not "end " itself, the same bytes Decode passes
  // to Crc.
  text += std::string(Trailer) + std::to_string(Crc(text)) + '\n';
  return text;
}

// A cursor over the text: each method either consumes what it matched and returns true, or returns
// false, and Decode gives up at the first false.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool Word(std::string_view word) {
    if (text_.substr(0, word.size()) != word) return false;
    text_.remove_prefix(word.size());
    return true;
  }
  // Parses a decimal number that must be followed at once by `end`, and consumes that character
  // too: "12 " with end ' ' gives 12. Fails with no digits, with a value that does not fit T (so a
  // sign is refused for the size_t fields) or when the text ends first.
  template <typename T>
  bool Number(T& value, char end) {
    const auto [ptr, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
    if (error != std::errc() || ptr == text_.data() + text_.size() || *ptr != end) return false;
    text_.remove_prefix(static_cast<std::size_t>(ptr - text_.data()) + 1);
    return true;
  }
  bool Bytes(std::size_t count, std::string& out) {
    if (count > text_.size()) return false;
    out.assign(text_.substr(0, count));
    text_.remove_prefix(count);
    return true;
  }
  bool Empty() const { return text_.empty(); }
  std::string_view Rest() const { return text_; }

 private:
  std::string_view text_;
};

// Nothing for a journal that was cut short, or is not one of ours.
std::optional<JournalContents> Decode(std::string_view text) {
  // A file without a trailer, or whose CRC does not match the text before it, yields nothing;
  // FinishJournals then takes it as cut short and only deletes it.
  const std::size_t end = text.rfind(Trailer);
  if (end == std::string_view::npos || text.substr(0, Header.size()) != Header) return {};
  Reader trailer(text.substr(end + Trailer.size()));
  std::uint32_t crc = 0;
  if (!trailer.Number(crc, '\n') || !trailer.Empty() || crc != Crc(text.substr(0, end))) {
    return {};
  }
  JournalContents contents;
  Reader r(text.substr(Header.size(), end - Header.size()));
  while (!r.Empty()) {
    if (r.Word("move ")) {
      std::size_t fromSize = 0;
      std::size_t toSize = 0;
      JournalMove m;
      if (!r.Number(fromSize, ' ') || !r.Number(toSize, '\n') || !r.Bytes(fromSize, m.from) ||
          !r.Bytes(toSize, m.to) || !r.Word("\n")) {
        return {};
      }
      contents.moves.push_back(std::move(m));
    } else if (r.Word("checksums ")) {
      std::size_t size = 0;
      JournalChecksums c;
      if (!r.Number(size, ' ') || !r.Number(c.facet, ' ') || !r.Number(c.first, ' ') ||
          !r.Number(c.last, '\n') || !r.Bytes(size, c.container) || !r.Word("\n") ||
          c.last < c.first) {
        return {};
      }
      contents.checksums.push_back(std::move(c));
    } else {
      return {};
    }
  }
  return contents;
}

// Each folder appears once, in order of first appearance, and a copy of the journal stands in
// each. A move's source is not counted, only its target.
std::vector<std::string> FoldersOf(const JournalContents& contents) {
  std::vector<std::string> folders;
  auto add = [&](const std::string& path) {
    const std::string folder = FolderOf(path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  };
  for (const JournalMove& m : contents.moves) add(m.to);
  for (const JournalChecksums& c : contents.checksums) add(c.container);
  return folders;
}

void FlushFolderOrThrow(const std::string& folder) {
  if (const auto error = platform::FlushFolder(folder)) {
    throw IoError("Flushing the folder " + Quoted(folder) + " failed. " + error.message());
  }
}

std::string ReadWhole(const std::string& path) {
  DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Read journal");
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadAt(0, std::as_writable_bytes(std::span<char>(text)));
  return text;
}

void Tell(const std::string& text) {
  if (NoticeHandler()) NoticeHandler()(text);
}

// Each step can be repeated: a move whose source is no longer a regular file is skipped, and
// recomputing checksums of unchanged data writes the same values, so a finish stopped partway can
// be run again from the start.
void Finish(const JournalContents& contents) {
  std::vector<std::string> placed;
  for (const JournalMove& m : contents.moves) {
    // Moved already, by the command itself or by an earlier attempt to finish it.
    if (platform::Inspect(m.from).kind != PathKind::RegularFile) continue;
    if (const auto error = platform::MoveOver(m.from, m.to)) {
      throw IoError("Finishing a command that was stopped failed: replacing " + Quoted(m.to) +
                    " failed. " + error.message());
    }
    placed.push_back(m.to);
  }
  for (const JournalChecksums& c : contents.checksums) {
    if (platform::Inspect(c.container).kind != PathKind::RegularFile) continue;
    DirectMapFile map =
        DirectMapFile::Open(c.container, OpenMode::ReadWrite, "Update checksums", c.facet);
    map.RecomputeChecksums(c.first, c.last);
    map.Close();
    Tell("Brought the checksums of " + Quoted(c.container) +
         " up to date: a command that changed it in place was stopped before it could.");
  }
  // The renames and checksum writes are flushed before the caller deletes the journals that ask
  // for them.
  for (const std::string& folder : FoldersOf(contents)) FlushFolderOrThrow(folder);
  if (!placed.empty()) {
    std::string names;
    for (const std::string& path : placed) names += (names.empty() ? "" : ", ") + Quoted(path);
    Tell("Finished a command that was stopped while it put its files in place: " + names +
         (placed.size() == 1 ? " is" : " are") + " now the new version.");
  }
}

}  // namespace

Journal::Journal(JournalKind kind, JournalContents contents) {
  const std::string text = Encode(contents);
  const auto bytes = std::as_bytes(std::span<const char>(text));
  // Written whole under another name and renamed: a journal that replaces one whose work has
  // begun (a container's range of entries growing) is never seen half written.
  std::string writing;
  // Journals created where none stood before; only these are deleted when writing fails.
  std::vector<std::string> fresh;
  try {
    for (const std::string& folder : FoldersOf(contents)) {
      const std::string path = JoinPath(folder, NameOf(kind));
      writing = path + ".new";
      DirectFile file = DirectFile::Create(writing, "Write journal");
      file.WriteAt(0, bytes);
      file.Sync();
      file.Close();
      const bool replaces = platform::Inspect(path).kind != PathKind::Missing;
      if (const auto error = platform::MoveOver(writing, path)) {
        throw IoError("Writing the journal " + Quoted(path) + " failed. " + error.message());
      }
      // Cleared once renamed, so the catch block never deletes a temporary that no longer exists.
      writing.clear();
      if (!replaces) fresh.push_back(path);
      paths_.push_back(path);
      // Makes the rename itself durable before the described work may begin.
      FlushFolderOrThrow(folder);
    }
  } catch (...) {
    if (!writing.empty()) static_cast<void>(platform::RemoveFile(writing));
    // One that replaced a journal names more than it did, and stays.
    for (const std::string& path : fresh) static_cast<void>(platform::RemoveFile(path));
    paths_.clear();
    throw;
  }
}

// The moved-from journal keeps no paths, so only one object can ever remove the files.
Journal::Journal(Journal&& other) noexcept : paths_(std::exchange(other.paths_, {})) {}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) paths_ = std::exchange(other.paths_, {});
  return *this;
}

void Journal::Remove() noexcept {
  for (const std::string& path : paths_) static_cast<void>(platform::RemoveFile(path));
  paths_.clear();
}

bool HasJournal(const std::string& folder) {
  return std::any_of(std::begin(Kinds), std::end(Kinds), [&](JournalKind kind) {
    return platform::Inspect(JoinPath(folder, NameOf(kind))).kind != PathKind::Missing;
  });
}

void FinishJournals(const std::string& folder, CommandLocks& locks) {
  for (const JournalKind kind : Kinds) {
    const std::string path = JoinPath(folder, NameOf(kind));
    if (platform::Inspect(path).kind == PathKind::Missing) continue;
    // Its writer is gone (it held the folder for writing); this command takes its place.
    locks.ForWriting(path);
    // Read only once the lock is held, so no other command is writing the file meanwhile.
    const std::optional<JournalContents> contents = Decode(ReadWhole(path));
    if (!contents) {
      // Cut short while it was written: nothing it describes had begun.
      static_cast<void>(platform::RemoveFile(path));
      FlushFolderOrThrow(folder);
      continue;
    }
    // Taken from the contents now: the locks below may finish this journal elsewhere and delete
    // its copies.
    const std::vector<std::string> folders = FoldersOf(*contents);
    for (const JournalMove& m : contents->moves) locks.ForWriting(m.to);
    for (const JournalChecksums& c : contents->checksums) locks.ForWriting(c.container);
    // Taking another folder finishes the copy of this journal that stands there.
    if (platform::Inspect(path).kind == PathKind::Missing) continue;
    // Work comes before any copy is deleted: a stop in between leaves every copy standing, and
    // Finish can simply run again.
    Finish(*contents);
    for (const std::string& other : folders) {
      static_cast<void>(platform::RemoveFile(JoinPath(other, NameOf(kind))));
    }
    // A copy standing in a folder the journal does not name is not reached by the loop above.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      static_cast<void>(platform::RemoveFile(path));
    }
  }
}

// Swaps in the new handler, which may be empty to silence notices, and returns the previous one so
// it can be put back.
JournalNotice SetJournalNoticeHandler(JournalNotice handler) {
  return std::exchange(NoticeHandler(), std::move(handler));
}

}  // namespace quorvane
