// Runs one COPY through the main window, as a user presses it: the fields are filled, COPY is
// clicked and the progress windows the window opens show their texts. It runs offscreen unless
// QT_QPA_PLATFORM names another platform. Prints the outcome line and, as its last line,
// "copy seconds: S", the time from the click until the window was done with it, less the pause
// that keeps a finished map copy's progress window on screen (the outcome line leaves it out
// too); the start of the program and of Qt is no part of it. Exits 1 when the window showed any
// message.
//
//   quorvane-bench-windowcopy --src-map P --dst-map P --region X1,Y1,X2,Y2 --to X,Y
//       [--map] [--statics --src-staidx P --src-statics P --dst-staidx P --dst-statics P]
//       [--direct] [--no-backup] [--silent-progress] [--grab-window PNG] [--grab-preview PNG]
//
// --silent-progress hands the window progress windows that show nothing, to tell what the
// progress windows cost from what the rest of the window's COPY does. --grab-window and
// --grab-preview write pictures of the main window and of its map preview after the COPY, as
// the README shows them.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/progress.hpp"
#include "ui/messagesink.hpp"
#include "ui/settings.hpp"
#include "ui/tprubehform.hpp"
#include "ui/tquorvaneform.hpp"

namespace {

using quorvane::ui::TQuorvaneForm;

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "quorvane-bench-windowcopy: %s\nusage: quorvane-bench-windowcopy --src-map P "
               "--dst-map P --region X1,Y1,X2,Y2 --to X,Y [--map] [--statics --src-staidx P "
               "--src-statics P --dst-staidx P --dst-statics P] [--direct] [--no-backup] "
               "[--silent-progress] [--grab-window PNG] [--grab-preview PNG]\n",
               why);
  std::exit(2);
}

// Every message the window shows goes to stderr and fails the run; a question is answered
// Yes, as a user who means the copy answers it.
class PrintingSink final : public quorvane::ui::MessageSink {
 public:
  void ShowMessage(QWidget*, const QString& text) override { Print("message", text); }
  void ShowError(QWidget*, const QString& text) override { Print("error", text); }
  bool Ask(QWidget*, const QString& text) override {
    std::fprintf(stderr, "question, answered Yes: %s\n", qPrintable(text));
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  void Print(const char* kind, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kind, qPrintable(text));
    failed_ = true;
  }
  bool failed_ = false;
};

// The window's own progress windows, with the time they spend only keeping a finished window
// on screen added up.
class TimedLingers final : public quorvane::ProgressWindows {
 public:
  TimedLingers(QWidget* centreOver, bool silent) : shown_(centreOver), silent_(silent) {}

  std::unique_ptr<quorvane::ProgressWindow> Open() override {
    return std::make_unique<Window>(*this,
                                    silent_ ? quorvane::SilentProgress().Open() : shown_.Open());
  }
  double LingeredSeconds() const { return lingered_; }

 private:
  class Window final : public quorvane::ProgressWindow {
   public:
    Window(TimedLingers& owner, std::unique_ptr<quorvane::ProgressWindow> shown)
        : owner_(owner), shown_(std::move(shown)) {}
    void SetInfo(const std::string& text) override { shown_->SetInfo(text); }
    void SetStepInfo(const std::string& text) override { shown_->SetStepInfo(text); }
    void SetSecondLine(const std::string& text) override { shown_->SetSecondLine(text); }
    void SetPercent(int percent) override { shown_->SetPercent(percent); }
    void SetBar(int position, int maximum) override { shown_->SetBar(position, maximum); }
    void SetPercentText(const std::string& text) override { shown_->SetPercentText(text); }
    void ProcessMessages() override { shown_->ProcessMessages(); }
    void Linger(std::chrono::milliseconds duration) override {
      QElapsedTimer clock;
      clock.start();
      shown_->Linger(duration);
      owner_.lingered_ += static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }
    bool ShowsText() const noexcept override { return shown_->ShowsText(); }

   private:
    TimedLingers& owner_;
    std::unique_ptr<quorvane::ProgressWindow> shown_;
  };

  quorvane::ui::PrubehProgress shown_;
  bool silent_;
  double lingered_ = 0;
};

template <typename Control>
Control* Find(const QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(QString::fromLatin1(name));
  if (control == nullptr) {
    std::fprintf(stderr, "quorvane-bench-windowcopy: the window has no %s\n", name);
    std::exit(1);
  }
  return control;
}

void Edit(const QWidget& window, const char* name, const std::string& text) {
  Find<QLineEdit>(window, name)->setText(QString::fromStdString(text));
}

void Tick(const QWidget& window, const char* name, bool ticked) {
  auto* box = Find<QCheckBox>(window, name);
  // A click, as the user's, so that whatever the window does on a tick happens.
  if (box->isChecked() != ticked) box->click();
}

// "A,B,..." into exactly `count` numbers.
std::vector<std::string> Numbers(const std::string& text, std::size_t count) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != count) Usage("a region is X1,Y1,X2,Y2 and a place X,Y");
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::map<std::string, std::string> values;
  bool map = false;
  bool statics = false;
  bool direct = false;
  bool backup = true;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--map") {
      map = true;
    } else if (argument == "--statics") {
      statics = true;
    } else if (argument == "--direct") {
      direct = true;
    } else if (argument == "--no-backup") {
      backup = false;
    } else if (argument == "--silent-progress") {
      silent = true;
    } else if (argument.starts_with("--") && i + 1 < argc) {
      values[argument] = argv[++i];
    } else {
      Usage(("unknown argument " + argument).c_str());
    }
  }
  const auto value = [&](const char* name) {
    const auto found = values.find(name);
    if (found == values.end()) Usage((std::string(name) + " is missing").c_str());
    return found->second;
  };
  if (!map && !statics) Usage("--map, --statics or both");

  // Settings of its own, so that neither the user's nor another run's reach the window.
  QTemporaryDir settingsFolder;
  if (!settingsFolder.isValid()) {
    std::fprintf(stderr, "quorvane-bench-windowcopy: no temporary folder for the settings\n");
    return 1;
  }
  quorvane::ui::ProgramPlaces places;
  places.programFolder = settingsFolder.path();
  places.settingsBesideProgram = settingsFolder.filePath(QStringLiteral("quorvane.ini"));

  PrintingSink sink;
  TQuorvaneForm form(places, sink);
  TimedLingers progress(&form, silent);
  form.SetProgressWindows(&progress);
  form.show();
  // Wide enough for the README's picture to show whole paths and the outcome line.
  if (values.contains("--grab-window")) form.resize(760, form.height());
  QApplication::processEvents();

  Edit(form, "ZdrojCesta", value("--src-map"));
  Edit(form, "CilCesta", value("--dst-map"));
  if (statics) {
    Edit(form, "ZCestaStaidx", value("--src-staidx"));
    Edit(form, "ZCestaStatics", value("--src-statics"));
    Edit(form, "CCestaStaidx", value("--dst-staidx"));
    Edit(form, "CCestaStatics", value("--dst-statics"));
  }
  const auto region = Numbers(value("--region"), 4);
  const auto to = Numbers(value("--to"), 2);
  const char* corners[] = {"ZAX", "ZAY", "ZBX", "ZBY"};
  for (std::size_t i = 0; i < region.size(); ++i) Edit(form, corners[i], region[i]);
  Edit(form, "CAX", to[0]);
  Edit(form, "CAY", to[1]);
  // The altitudes kept, as the command line's "--altitude keep".
  Find<QRadioButton>(form, "TypKopirovani0")->click();
  Tick(form, "CheckBox2", map);
  Tick(form, "CheckBox1", statics);
  Tick(form, "CheckBox3", !direct);
  auto* keepBackups = Find<QAction>(form, "Zalohovat");
  if (keepBackups->isChecked() != backup) keepBackups->trigger();
  // Whatever the edits set going settles before the clock starts.
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  Find<QPushButton>(form, "Kopirovat")->click();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  const auto grab = [&](const char* option, QWidget& window) {
    const auto file = values.find(option);
    if (file == values.end()) return;
    if (!window.grab().save(QString::fromStdString(file->second))) {
      std::fprintf(stderr, "quorvane-bench-windowcopy: cannot write %s\n", file->second.c_str());
      std::exit(1);
    }
  };
  grab("--grab-window", form);
  if (values.contains("--grab-preview")) {
    Find<QAction>(form, "NahledMapy")->trigger();
    // The panes load on other threads: a few seconds of events lets them draw.
    for (int i = 0; i < 60; ++i) {
      QApplication::processEvents();
      QThread::msleep(50);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window != &form && window->inherits("quorvane::ui::MapPreview")) {
        // Both panes fitted, as a user looks at a whole map.
        for (auto* fit : window->findChildren<QPushButton*>()) {
          if (fit->objectName().endsWith(QStringLiteral("Fit"))) fit->click();
        }
        for (int i = 0; i < 40; ++i) {
          QApplication::processEvents();
          QThread::msleep(50);
        }
        grab("--grab-preview", *window);
      }
    }
  }

  std::printf("%s\n", qPrintable(Find<QLabel>(form, "Vysledek")->text()));
  std::printf("lingered seconds: %.6f\n", progress.LingeredSeconds());
  std::printf("copy seconds: %.6f\n", seconds - progress.LingeredSeconds());
  return sink.Failed() ? 1 : 0;
}
