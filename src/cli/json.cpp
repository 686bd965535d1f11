/*
 * Writes compact JSON text for the machine-readable output. JsonString escapes one string and
 * replaces bytes that are not valid UTF-8 with U+FFFD, using Utf8Length. JsonWriter appends to one
 * growing string, while a stack of per-container flags decides where commas go. JsonError builds
 * the error object from an ErrorReport with these pieces, naming the kind through ErrorKindName.
 */
#include "cli/json.hpp"

#include <cstdio>

namespace quorvane::cli {
namespace {

// The length of the valid UTF-8 sequence at the start of the text, 0 when there is none.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // Starts as the general continuation range and is narrowed below for lead bytes whose second
  // byte has a tighter range.
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid, e.g. E2 82 at the end gives 0. The
  // text must not be empty, as byte(0) is read first; JsonString only calls with at least one
  // byte.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else if (u >= 0x80) {
      const std::size_t length = Utf8Length(text.substr(i));
      // An invalid byte is replaced on its own and the scan resumes at the next byte, so a
      // cut-short E2 82 yields two replacement escapes.
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      // Skips the shared ++i, because i has already moved past the bytes handled.
      continue;
    } else {
      out += c;
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string_view ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Refused:
      return "refused";
    case ErrorKind::NotANumber:
      return "not-a-number";
    case ErrorKind::FileOpen:
      return "file-open";
    case ErrorKind::Io:
      return "io";
    case ErrorKind::OutOfMemory:
      return "out-of-memory";
    case ErrorKind::Failed:
      return "failed";
    case ErrorKind::Unexpected:
      return "unexpected";
  }
  // Reached only for a value outside the listed enumerators.
  return "unexpected";
}

std::string JsonError(const ErrorReport& report) {
  std::string message = report.text;
  // Erasing the CR of each CRLF keeps the LF, and the search resumes at that LF: "a\r\nb" becomes
  // "a\nb".
  for (auto at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at)) {
    message.erase(at, 1);
  }
  JsonWriter json;
  json.BeginObject().Key("error").BeginObject();
  json.Key("kind").String(ErrorKindName(report.kind));
  json.Key("message").String(message);
  json.Key("reason");
  if (report.reason.empty()) {
    json.Null();
  } else {
    json.String(report.reason);
  }
  // Widened to int64 because an int argument would be ambiguous between the two Number overloads.
  json.Key("exitCode").Number(std::int64_t{report.exitCode});
  json.EndObject().EndObject();
  return json.Text();
}

void JsonWriter::BeforeValue() {
  // The value after a key follows its colon with no comma; clearing the flag lets the next key get
  // one.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At top level no comma is written; inside a container every key or value but the first gets
  // one, so Key a, Number 1, Key b gives {"a":1,"b":.
  if (!filled_.empty()) {
    if (filled_.back()) text_ += ',';
    filled_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  filled_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  // Closing pops the container's flag without calling BeforeValue, so each Begin must be paired
  // with its End.
  text_ += '}';
  filled_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  filled_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  filled_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  text_ += JsonString(key);
  text_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  text_ += JsonString(text);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::uint64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

}  // namespace quorvane::cli
