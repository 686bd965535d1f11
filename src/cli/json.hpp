#pragma once

// Just enough JSON for the machine-readable reports: objects, arrays, strings, whole numbers and
// null, written compactly in the order they are given.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errorreport.hpp"

namespace quorvane::cli {

// The text as a JSON string with its quotes. Bytes that are not valid UTF-8 (a file name may hold
// any bytes) become U+FFFD, so that the output is always valid JSON.
std::string JsonString(std::string_view text);

class JsonWriter;

// What stopped a command, for a reader that asked for JSON and must get JSON whatever happened:
// {"error":{"kind":"file-open","message":...,"reason":...,"exitCode":3}}. The message is worded
// as on stderr, its lines ending in LF, and the system's reason stands apart (null where there
// is none).
std::string JsonError(const ErrorReport& report);
// A stable lower-case name for scripts, such as "file-open".
std::string_view ErrorKindName(ErrorKind kind);

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // Inside an object, names the next value.
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  JsonWriter& Number(std::int64_t value);
  JsonWriter& Number(std::uint64_t value);
  JsonWriter& Null();

  const std::string& Text() const { return text_; }

 private:
  void BeforeValue();

  std::string text_;
  // Per open object or array: whether it holds a value yet.
  std::vector<bool> filled_;
  bool afterKey_ = false;
};

}  // namespace quorvane::cli
