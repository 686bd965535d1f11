/*
 * Builds the one-line outcome texts of a finished command and gathers what they need while it
 * runs. OutcomeProgress stands between a command and the real progress windows. Each window it
 * opens forwards every call unchanged, and also reads the skipped-tile count out of the second
 * line and adds up the lingering time; both values are kept on the OutcomeProgress itself.
 * Afterwards SkippedTiles and Lingered feed CopyOutcome, which joins Cells, the statics block
 * count and Seconds through translatable patterns. FailureLine flattens an error text to a single
 * line.
 */
#include "ui/outcome.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "copy/copyrequest.hpp"
#include "core/errorreport.hpp"
#include "ui/enginetexts.hpp"
#include "ui/language.hpp"

namespace quorvane::ui {
namespace {

// The second line the map copy shows while it works, followed by the count so far.
constexpr std::string_view SkippedPrefix = "Skiped Tiles: ";

// Every text here is looked up in the context "quorvane::ui::Outcome". n is the count that picks a
// plural form; -1 means a text without one.
QString Tr(const char* text, int n = -1) {
  return QCoreApplication::translate("quorvane::ui::Outcome", text, nullptr, n);
}

// The English source names the one case, so that it reads right without a translation; a
// translation gives every plural form of the other.
QString StaticsBlocks(std::int64_t n) {
  if (n == 1) return Tr(QT_TRANSLATE_NOOP("quorvane::ui::Outcome", "1 statics block"));
  return Tr(QT_TRANSLATE_N_NOOP("quorvane::ui::Outcome", "%1 statics blocks"),
            Plural(static_cast<std::uint64_t>(n)))
      .arg(Count(n));
}

// Only the last part of the path is shown: "/maps/map2.mul" gives "map2.mul".
QString FileNameOf(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName();
}

}  // namespace

// One Window is made per opened window, and it holds a reference to its owner. The OutcomeProgress
// therefore has to outlive every window it hands out.
class OutcomeProgress::Window final : public ProgressWindow {
 public:
  Window(OutcomeProgress& owner, std::unique_ptr<ProgressWindow> shown)
      : owner_(owner), shown_(std::move(shown)) {}

  void SetInfo(const std::string& text) override { shown_->SetInfo(text); }
  void SetStepInfo(const std::string& text) override { shown_->SetStepInfo(text); }
  void SetSecondLine(const std::string& text) override {
    // The count follows the prefix: "Skiped Tiles: 300" stores 300. std::stoll reads the leading
    // digits, so "300 of 900" also gives 300. Each such line replaces the stored count rather than
    // adding to it, so the last line seen wins.
    if (text.starts_with(SkippedPrefix)) {
      try {
        owner_.skipped_ = std::stoll(text.substr(SkippedPrefix.size()));
      } catch (const std::exception&) {
        // Not a count: the line only shows, it counts nothing.
      }
    }
    // The line is shown whether or not it held a count.
    shown_->SetSecondLine(text);
  }
  void SetPercent(int percent) override { shown_->SetPercent(percent); }
  void SetBar(int position, int maximum) override { shown_->SetBar(position, maximum); }
  void SetPercentText(const std::string& text) override { shown_->SetPercentText(text); }
  void ProcessMessages() override { shown_->ProcessMessages(); }
  void Linger(std::chrono::milliseconds duration) override {
    const auto start = std::chrono::steady_clock::now();
    shown_->Linger(duration);
    // Only the wall time inside the wrapped Linger is added. It adds up across all windows: two
    // windows that each linger half a second give one second.
    owner_.lingered_ += std::chrono::steady_clock::now() - start;
  }

 private:
  OutcomeProgress& owner_;
  std::unique_ptr<ProgressWindow> shown_;
};

// The windows that shown_ opens are wrapped one for one.
OutcomeProgress::OutcomeProgress(ProgressWindows& shown) : shown_(shown) {}

std::unique_ptr<ProgressWindow> OutcomeProgress::Open() {
  return std::make_unique<Window>(*this, shown_.Open());
}

QString Count(std::int64_t count) { return NumberLocale().toString(static_cast<qlonglong>(count)); }

QString Cells(std::int64_t n) {
  if (n == 1) return Tr(QT_TRANSLATE_NOOP("quorvane::ui::Outcome", "1 cell"));
  return Tr(QT_TRANSLATE_N_NOOP("quorvane::ui::Outcome", "%1 cells"),
            Plural(static_cast<std::uint64_t>(n)))
      .arg(Count(n));
}

// Clamps to the largest int because translate takes an int. A count of 5,000,000,000 picks the
// plural form of 2,147,483,647.
int Plural(std::uint64_t count) {
  return static_cast<int>(std::min<std::uint64_t>(count, std::numeric_limits<int>::max()));
}

QString Seconds(std::chrono::nanoseconds duration) {
  const double seconds = std::chrono::duration<double>(duration).count();
  // A negative duration shows as "0.0 s". One decimal is kept, so 0.44 s shows as "0.4 s".
  return NumberLocale().toString(seconds < 0 ? 0.0 : seconds, 'f', 1) + QStringLiteral(" s");
}

QString CopyOutcome(const CopyRequest& r, std::int64_t skippedTiles,
                    std::chrono::nanoseconds duration) {
  // With neither box ticked, no count or file name is built.
  if (!r.copyMap && !r.copyStatics) {
    return Tr(QT_TRANSLATE_NOOP("quorvane::ui::Outcome",
                                "Nothing was copied: neither \"Copy map\" nor \"Copy statics\" is "
                                "ticked"));
  }
  QStringList parts;
  if (r.copyMap) {
    // The corners are inclusive and the product is taken in 64 bits. x1=0, x2=199, y1=0, y2=199
    // gives 200 × 200 = 40,000 cells.
    const std::int64_t cells = (std::int64_t{r.x2} - r.x1 + 1) * (std::int64_t{r.y2} - r.y1 + 1);
    QString part = Cells(cells);
    // An empty name or "none" means no list was used, so no skipped count is added even when
    // skippedTiles is not zero.
    const bool skipList = !r.skipListName.empty() && r.skipListName != "none";
    if (skipList)
      part +=
          Tr(QT_TRANSLATE_NOOP("quorvane::ui::Outcome", " (%1 skipped)")).arg(Count(skippedTiles));
    parts << part;
  }
  if (r.copyStatics) {
    // Counts the columns x/8 and rows y/8 that the corners span, inclusive. x1=10, x2=20 runs from
    // 1 to 2, two columns; with y1=0, y2=7 there is one row, so 2 blocks.
    const std::int64_t blocks =
        (std::int64_t{r.x2 / 8} - r.x1 / 8 + 1) * (std::int64_t{r.y2 / 8} - r.y1 / 8 + 1);
    parts << StaticsBlocks(blocks);
  }
  // The map names the facet; a statics copy alone is told by its statics file.
  const QString into = FileNameOf(r.copyMap ? r.destMapPath : r.destStaticsPath);
  // The parts are joined with a translated " and ", as in "Copied 40,000 cells and 2 statics
  // blocks into map2.mul in 0.4 s".
  return Tr(QT_TRANSLATE_NOOP("quorvane::ui::Outcome", "Copied %1 into %2 in %3"))
      .arg(parts.join(Tr(QT_TRANSLATE_NOOP("quorvane::ui::Outcome", " and "))), into,
           Seconds(duration));
}

// Both overloads end in the string form, so a report and a bare message are flattened alike.
QString FailureLine(const ErrorReport& failure) { return FailureLine(failure.text); }

QString FailureLine(const std::string& message) {
  QString text = EngineText(message);
  // "\r\n" is replaced as a whole before '\n', so a Windows line break becomes one space.
  // simplified() then trims the ends and folds runs of white space. For example, "Cannot open\r\n
  // map0.mul\n" becomes "Cannot open map0.mul".
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.simplified();
}

}  // namespace quorvane::ui
