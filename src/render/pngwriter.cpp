#include "render/pngwriter.hpp"

#include <png.h>

#include <csetjmp>
#include <exception>
#include <stdexcept>
#include <vector>

#include "core/errors.hpp"

namespace quorvane {

struct PngWriter::State {
  DirectFile* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::size_t rowBytes = 0;
  int rowsLeft = 0;
  // libpng hands over a few kilobytes at a time; the file gets them in large writes.
  std::vector<std::byte> pending;
  std::uint64_t written = 0;
  std::exception_ptr writeError;
  std::string message;

  void Flush() {
    file->WriteAt(written, pending);
    written += pending.size();
    pending.clear();
  }
};

namespace {

constexpr std::size_t WriteChunk = std::size_t{1} << 20;

PngWriter::State& StateOf(png_structp png) {
  return *static_cast<PngWriter::State*>(png_get_io_ptr(png));
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriter::State*>(png_get_error_ptr(png));
  try {
    state->message = message;
  } catch (...) {
    // The jump still has to happen; the failure is reported without libpng's words.
  }
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, std::size_t length) {
  PngWriter::State& state = StateOf(png);
  bool failed = false;
  try {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    state.pending.insert(state.pending.end(), bytes, bytes + length);
    if (state.pending.size() >= WriteChunk) state.Flush();
  } catch (...) {
    state.writeError = std::current_exception();
    failed = true;
  }
  // Outside the handler, so that the jump leaves nothing to unwind.
  if (failed) png_error(png, "writing failed");
}

void OnFlush(png_structp) {}

// libpng reports an error by a long jump back to the setjmp below, past its own frames and the
// step's: neither may own anything with a destructor.
bool Guarded(PngWriter::State* state, void (*step)(PngWriter::State*, const void*),
             const void* argument) {
  if (setjmp(png_jmpbuf(state->png)) != 0) return false;
  step(state, argument);
  return true;
}

[[noreturn]] void ThrowFailure(const PngWriter::State& state) {
  if (state.writeError) std::rethrow_exception(state.writeError);
  throw IoError("Writing the picture " + Quoted(state.file->Path()) + " failed. " + state.message);
}

struct Header {
  png_uint_32 width;
  png_uint_32 height;
  int colourType;
  int compression;
};

struct Rows {
  const std::uint8_t* data;
  int count;
};

}  // namespace

PngWriter::PngWriter(DirectFile& file, int width, int height, PixelFormat format, int compression)
    : state_(std::make_unique<State>()) {
  if (width < 1 || height < 1) throw std::invalid_argument("a PNG has at least one pixel");
  state_->file = &file;
  state_->rowBytes = static_cast<std::size_t>(width) * BytesPerPixel(format);
  state_->rowsLeft = height;
  state_->pending.reserve(WriteChunk + 65536);
  state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state_.get(), OnError, OnWarning);
  if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
  if (state_->info == nullptr) {
    png_destroy_write_struct(&state_->png, nullptr);
    throw std::bad_alloc();
  }
  const Header header{static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                      format == PixelFormat::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                      compression};
  const auto start = [](State* s, const void* argument) {
    const auto* h = static_cast<const Header*>(argument);
    png_set_write_fn(s->png, s, OnWrite, OnFlush);
    png_set_IHDR(s->png, s->info, h->width, h->height, 8, h->colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(s->png, h->compression);
    // Trying every filter on every row doubles the time; neighbours along a row are alike in
    // terrain and altitude alike, and the one filter that uses it compresses about as well.
    png_set_filter(s->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(s->png, s->info);
  };
  if (!Guarded(state_.get(), start, &header)) ThrowFailure(*state_);
}

PngWriter::~PngWriter() {
  if (state_ && state_->png != nullptr) png_destroy_write_struct(&state_->png, &state_->info);
}

void PngWriter::WriteRows(std::span<const std::uint8_t> rows, int count) {
  if (count < 0 || count > state_->rowsLeft ||
      rows.size() < state_->rowBytes * static_cast<std::size_t>(count)) {
    throw std::invalid_argument("rows that do not fit the picture");
  }
  const Rows todo{rows.data(), count};
  const auto write = [](State* s, const void* argument) {
    const auto* r = static_cast<const Rows*>(argument);
    for (int i = 0; i < r->count; ++i) {
      png_write_row(s->png, r->data + static_cast<std::size_t>(i) * s->rowBytes);
    }
  };
  if (!Guarded(state_.get(), write, &todo)) ThrowFailure(*state_);
  state_->rowsLeft -= count;
}

void PngWriter::Finish() {
  if (state_->rowsLeft != 0) throw std::logic_error("the picture is not complete");
  const auto end = [](State* s, const void*) { png_write_end(s->png, nullptr); };
  if (!Guarded(state_.get(), end, nullptr)) ThrowFailure(*state_);
  state_->Flush();
}

void SavePng(const std::string& path, int width, int height, PixelFormat format,
             std::span<const std::uint8_t> pixels) {
  AtomicFile out(path, "Write picture");
  PngWriter writer(out.File(), width, height, format);
  writer.WriteRows(pixels, height);
  writer.Finish();
  out.Commit();
}

}  // namespace quorvane
