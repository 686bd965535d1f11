#pragma once

#include <QByteArray>
#include <QString>

#include "support/fixtures.hpp"
#include "ui/settings.hpp"

namespace quorvane::test {

// A fresh program folder that is also the current folder while it lives, so that the relative
// default paths ("map", "staidx", ...) are looked up in it.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  ui::ProgramPlaces Places() const;
  QString File(const QString& name) const;
  void Write(const QString& name, const QByteArray& content) const;
  QByteArray Read(const QString& name) const;

 private:
  TempDir dir_;
  QString previous_;
};

}  // namespace quorvane::test
