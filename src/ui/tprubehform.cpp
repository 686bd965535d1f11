#include "ui/tprubehform.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/enginetexts.hpp"
#include "ui_tprubehform.h"

namespace quorvane::ui {

TPrubehForm::TPrubehForm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TPrubehForm>()) {
  ui_->setupUi(this);
  // A title bar without buttons: the window belongs to its operation, not to the user.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Keeps the bar's line steady when the text changes from "100%" to "100 %".
  ui_->ProcentText->setMinimumWidth(
      ui_->ProcentText->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
  // Room for the whole title in a bold title font, with an icon and a few buttons beside it,
  // which many window managers draw whatever the window asks for.
  QFont titleFont = font();
  titleFont.setBold(true);
  const QFontMetrics title(titleFont);
  const QMargins margins = layout()->contentsMargins();
  titleRoom_ = title.horizontalAdvance(windowTitle()) + 6 * title.height() - margins.left() -
               margins.right();
  FitToTexts();
}

TPrubehForm::~TPrubehForm() = default;

void TPrubehForm::SetInfo(const QString& text) {
  ui_->Label1->setText(text);
  FitToTexts();
}

void TPrubehForm::SetSecondLine(const QString& text) {
  ui_->Preskoceno->setText(text);
  FitToTexts();
}

void TPrubehForm::SetPercent(int percent) {
  SetBar(percent, 100);
  SetPercentText(QString::number(percent) + QStringLiteral(" %"));
}

void TPrubehForm::SetBar(int position, int maximum) {
  if (ui_->ProgressBar->maximum() != maximum) ui_->ProgressBar->setRange(0, maximum);
  ui_->ProgressBar->setValue(position);
}

void TPrubehForm::SetPercentText(const QString& text) {
  ui_->ProcentText->setText(text);
  FitToTexts();
}

void TPrubehForm::CentreOver(const QWidget* other) {
  QRect area;
  if (other != nullptr) {
    area = other->window()->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void TPrubehForm::closeEvent(QCloseEvent* event) { event->ignore(); }

QString TPrubehForm::Info() const { return ui_->Label1->text(); }
QString TPrubehForm::SecondLine() const { return ui_->Preskoceno->text(); }
QString TPrubehForm::PercentText() const { return ui_->ProcentText->text(); }

namespace {

// The room a text needs with every number at its widest and at least four digits long: a
// counter then moves within the room its first step had (coordinates of the largest facets have
// four digits) instead of resizing the window at every step.
int RoomWithWidestNumbers(const QFontMetrics& metrics, const QString& text) {
  QChar widestDigit = u'0';
  for (char16_t d = u'1'; d <= u'9'; ++d) {
    if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widestDigit))
      widestDigit = QChar(d);
  }
  constexpr int ShortestNumber = 4;
  QString widest;
  int run = 0;
  for (const QChar c : text) {
    if (c.isDigit()) {
      ++run;
      continue;
    }
    if (run > 0) widest += QString(std::max(run, ShortestNumber), widestDigit);
    run = 0;
    widest += c;
  }
  if (run > 0) widest += QString(std::max(run, ShortestNumber), widestDigit);
  return metrics.horizontalAdvance(widest);
}

}  // namespace

void TPrubehForm::FitToTexts() {
  // The window only grows while it is open: a line that jumps back and forth is harder to read
  // than one with room to spare.
  const QFontMetrics metrics = ui_->Label1->fontMetrics();
  const int room = std::max({titleRoom_, RoomWithWidestNumbers(metrics, ui_->Label1->text()),
                             RoomWithWidestNumbers(metrics, ui_->Preskoceno->text())});
  if (room > ui_->Label1->minimumWidth()) ui_->Label1->setMinimumWidth(room);
  // Resize now rather than at the next event round: the operation may not let one happen soon.
  layout()->invalidate();
  layout()->activate();
}

namespace {

using Clock = std::chrono::steady_clock;

// The steps of a pass come far faster than anyone reads them (a statics copy changes its line
// for every block), and drawing one costs a layout and a paint: a step is drawn at most this
// often.
constexpr auto DrawInterval = std::chrono::milliseconds(50);
// Handling events costs little, but not nothing, when a loop asks for it every few microseconds.
constexpr auto EventsInterval = std::chrono::milliseconds(10);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// How many bytes the two texts share from their start, eight at a time while they can.
std::size_t CommonStart(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// Whether two texts say the same but for their numbers ("Copying statics (8/16)-(8/24)" and
// "Copying statics (16/16)-(16/24)"): a counter that moved, not a new stage. A loop's steps
// mostly differ near their end, and what two texts share from the start says the same.
bool SameWording(std::string_view a, std::string_view b) {
  const std::size_t start = CommonStart(a, b);
  std::size_t i = start;
  std::size_t j = start;
  for (;;) {
    while (i < a.size() && IsDigit(a[i])) ++i;
    while (j < b.size() && IsDigit(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i] != b[j]) return false;
    ++i;
    ++j;
  }
}

// The engine's text as the window writes it: in the window's language, spelled right.
QString Spelled(const std::string& text) { return EngineText(text); }

// One text of the window: what the engine set last and what the window shows.
struct Line {
  std::string set;
  std::string shown;
  bool pending = false;
  // Whether `set` says what `shown` says but for its numbers. Wording is compared with the text
  // set before, which is mostly the same but for a digit or two, rather than with the one shown.
  bool setWordedAsShown = true;

  // True when the new text says something new and so should be seen at once.
  bool Set(std::string_view text) {
    if (text == set) return false;
    setWordedAsShown = setWordedAsShown ? SameWording(set, text) : SameWording(shown, text);
    set.assign(text);
    pending = true;
    return !setWordedAsShown;
  }
  // A step of a loop, worded as the text before it.
  void Step(std::string_view text) {
    if (text == set) return;
    set.assign(text);
    pending = true;
  }
  void Shown() {
    shown = set;
    pending = false;
    setWordedAsShown = true;
  }
};

// Passes what the engine sets on to the form. A new stage (a text with new wording, a bar with
// a new range, a pass that ends) is drawn at once; the steps between are kept and drawn at most
// every DrawInterval, so that the work does not wait for its window.
class PrubehWindow final : public ProgressWindow {
 public:
  explicit PrubehWindow(QWidget* centreOver) : form_(std::make_unique<TPrubehForm>()) {
    form_->CentreOver(centreOver);
    if (centreOver != nullptr) {
      // Stays above the main window without being owned by it.
      form_->winId();
      if (QWindow* own = form_->windowHandle())
        own->setTransientParent(centreOver->window()->windowHandle());
    }
    form_->show();
    // Lets the window be mapped and painted before the work starts, without taking any input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    form_->repaint();
    for (auto& [line, text] : {std::pair{&info_, form_->Info()},
                               {&second_, form_->SecondLine()},
                               {&percentText_, form_->PercentText()}}) {
      line->set = line->shown = text.toStdString();
    }
    drawn_ = Clock::now();
  }

  void SetInfo(const std::string& text) override {
    stepping_ = false;
    Changed(info_.Set(text));
  }
  // Only a loop's first step is compared with what was set before it: the steps after it say the
  // same but for their numbers, and a statics copy makes one for every block.
  void SetStepInfo(const std::string& text) override {
    if (!stepping_) {
      SetInfo(text);
      stepping_ = true;
      return;
    }
    info_.Step(text);
  }
  void SetSecondLine(const std::string& text) override { Changed(second_.Set(text)); }
  void SetPercent(int percent) override {
    const bool rangeChanged = maximum_ != 100;
    const bool moved = rangeChanged || position_ != percent;
    position_ = percent;
    maximum_ = 100;
    barPending_ = barPending_ || moved;
    // "37 %" is made only when the percent moved, not for every block of a column.
    const bool newWording = moved && percentText_.Set(std::to_string(percent) + " %");
    Changed(rangeChanged || newWording || (moved && percent >= maximum_));
  }
  void SetBar(int position, int maximum) override {
    const bool rangeChanged = maximum != maximum_;
    barPending_ = barPending_ || rangeChanged || position != position_;
    position_ = position;
    maximum_ = maximum;
    Changed(rangeChanged || (barPending_ && position >= maximum));
  }
  void SetPercentText(const std::string& text) override { Changed(percentText_.Set(text)); }
  void ProcessMessages() override {
    const auto now = Clock::now();
    if (Pending() && now - drawn_ >= DrawInterval) Draw(now);
    // The first call of a pass always lets events run; later ones at most every EventsInterval.
    if (eventsHandled_ && now - *eventsHandled_ < EventsInterval) return;
    QCoreApplication::processEvents();
    eventsHandled_ = Clock::now();
  }
  void Linger(std::chrono::milliseconds duration) override {
    if (Pending()) Draw(Clock::now());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    form_->repaint();
    QThread::msleep(static_cast<unsigned long>(duration.count()));
  }

 private:
  bool Pending() const {
    return info_.pending || second_.pending || percentText_.pending || barPending_;
  }

  // A step waits for the next ProcessMessages that finds its time has come: every loop of the
  // engine asks for events, and a window only shows what it draws when events are handled.
  void Changed(bool now) {
    if (now && Pending()) Draw(Clock::now());
  }

  void Draw(Clock::time_point now) {
    if (barPending_) form_->SetBar(position_, maximum_);
    barPending_ = false;
    const std::pair<Line*, void (TPrubehForm::*)(const QString&)> lines[] = {
        {&info_, &TPrubehForm::SetInfo},
        {&second_, &TPrubehForm::SetSecondLine},
        {&percentText_, &TPrubehForm::SetPercentText}};
    for (const auto& [line, set] : lines) {
      if (!line->pending) continue;
      line->Shown();
      (form_.get()->*set)(Spelled(line->shown));
    }
    drawn_ = now;
  }

  std::unique_ptr<TPrubehForm> form_;
  Line info_;
  Line second_;
  Line percentText_;
  int position_ = 0;
  int maximum_ = 100;
  bool barPending_ = false;
  bool stepping_ = false;
  Clock::time_point drawn_;
  std::optional<Clock::time_point> eventsHandled_;
};

}  // namespace

PrubehProgress::PrubehProgress(QWidget* centreOver) : centreOver_(centreOver) {}

std::unique_ptr<ProgressWindow> PrubehProgress::Open() {
  return std::make_unique<PrubehWindow>(centreOver_.data());
}

}  // namespace quorvane::ui
