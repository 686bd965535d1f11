/*
 * Creates a temporary folder and makes it the process's current folder while the object lives,
 * restoring the previous current folder on destruction. File, Places, Write and Read all resolve
 * names inside that folder, so the settings paths and fixtures a test writes are where relative
 * lookups find them.
 */
#include "support/programfolder.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvane::test {

// previous_ is captured before the switch so that the destructor can return to it; dir_ is
// declared first, so the folder already exists here.
ProgramFolder::ProgramFolder() : previous_(QDir::currentPath()) {
  QDir::setCurrent(QString::fromStdString(dir_.Path().string()));
}

ProgramFolder::~ProgramFolder() { QDir::setCurrent(previous_); }

QString ProgramFolder::File(const QString& name) const {
  return QDir(QString::fromStdString(dir_.Path().string())).filePath(name);
}

ui::ProgramPlaces ProgramFolder::Places() const {
  ui::ProgramPlaces places;
  places.programFolder = QString::fromStdString(dir_.Path().string());
  places.settingsBesideProgram = File(QStringLiteral("quorvane.ini"));
  places.settingsInUserConfig = File(QStringLiteral("config/Quorvane/quorvane.ini"));
  return places;
}

void ProgramFolder::Write(const QString& name, const QByteArray& content) const {
  const QString path = File(name);
  // Creates any missing parent folders first, so a nested name such as
  // config/Quorvane/quorvane.ini can be written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a fixture");
  file.write(content);
}

QByteArray ProgramFolder::Read(const QString& name) const {
  QFile file(File(name));
  // A missing or unreadable file reads as an empty array instead of failing the test.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace quorvane::test
