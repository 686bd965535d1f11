#include <QApplication>

#include "core/interrupt.hpp"
#include "core/journal.hpp"
#include "core/version.hpp"
#include "ui/language.hpp"
#include "ui/messagesink.hpp"
#include "ui/settings.hpp"
#include "ui/tquorvaneform.hpp"

int main(int argc, char* argv[]) {
  // Ctrl+C in the terminal that started the program, or a polite kill, removes the temporary
  // files of a command that is running instead of leaving them behind.
  quorvane::InstallStopSignalHandlers();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QString::fromUtf8(quorvane::VersionText));
  // Ties the window to the installed desktop entry, and so to its name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
  // The language of the system, or the one chosen in Help -> Language at an earlier run.
  quorvane::ui::UseChosenLanguage(quorvane::ui::DefaultProgramPlaces());
  quorvane::ui::DialogSink messages;
  quorvane::ui::TQuorvaneForm form(messages);
  // A command finishes the work of one that was stopped halfway before it begins its own; the
  // user learns which files that changed.
  quorvane::SetJournalNoticeHandler([&form, &messages](const std::string& text) {
    messages.ShowMessage(&form, QString::fromStdString(text));
  });
  // A logout or a polite kill closes the window as the user would, keeping what was typed.
  form.CloseOnQuitSignals();
  form.show();
  return QApplication::exec();
}
