/*
 * Test helpers for the windows' tests. A message sink records each message in order while it is
 * installed and puts back the sink it replaced when destroyed. A temporary program folder is the
 * current directory for its lifetime and gives paths, settings places and file access inside it.
 * Two colour helpers let a test compare a field's text colour with a field's usual one.
 */
#include "ui/uitestsupport.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>

namespace quorvane::ui::test {

// The sink that was in place is kept so the destructor can put it back, so nested sinks restore
// correctly only when destroyed in reverse order.
RecordingSink::RecordingSink() : previous_(SetMessageSink(this)) {}
RecordingSink::~RecordingSink() { SetMessageSink(previous_); }

void RecordingSink::ShowMessage(QWidget*, const QString& text) { shown.push_back({false, text}); }
void RecordingSink::ShowError(QWidget*, const QString& text) {
  // Errors are stored after WithFullStop, so Texts matches the error box's text, while plain
  // messages keep their text unchanged.
  shown.push_back({true, WithFullStop(text)});
}

QStringList RecordingSink::Texts() const {
  QStringList texts;
  for (const auto& s : shown) texts << s.text;
  return texts;
}

// The old current folder is captured before the switch so the destructor can return to it.
ProgramFolder::ProgramFolder() : previous_(QDir::currentPath()) {
  QDir::setCurrent(QString::fromStdString(dir_.Path().string()));
}

ProgramFolder::~ProgramFolder() { QDir::setCurrent(previous_); }

QString ProgramFolder::File(const QString& name) const {
  return QDir(QString::fromStdString(dir_.Path().string())).filePath(name);
}

ProgramPlaces ProgramFolder::Places() const {
  ProgramPlaces places;
  places.programFolder = QString::fromStdString(dir_.Path().string());
  places.settingsBesideProgram = File(QStringLiteral("quorvane.ini"));
  // The user-config settings path also lies inside the temporary folder, so a test never reads or
  // writes a real user configuration.
  places.settingsInUserConfig = File(QStringLiteral("config/Quorvane/quorvane.ini"));
  return places;
}

void ProgramFolder::Write(const QString& name, const QByteArray& content) const {
  const QString path = File(name);
  // Parent folders are made first so nested names like config/Quorvane/quorvane.ini can be
  // written. A failed open ends the test program at once.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a fixture");
  file.write(content);
}

QByteArray ProgramFolder::Read(const QString& name) const {
  QFile file(File(name));
  // A missing or unreadable file reads as an empty array rather than failing.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QColor TextColour(const QLineEdit* field) {
  return field->palette().color(QPalette::Active, QPalette::Text);
}

QColor NormalColour() {
  // The application palette for the QLineEdit class gives the colour an untouched field has, to
  // compare with TextColour.
  return QApplication::palette("QLineEdit").color(QPalette::Active, QPalette::Text);
}

}  // namespace quorvane::ui::test
