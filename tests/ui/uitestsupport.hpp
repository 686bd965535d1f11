#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <vector>

#include "support/fixtures.hpp"
#include "ui/messagesink.hpp"
#include "ui/settings.hpp"

namespace quorvane::ui::test {

// Takes every message instead of showing it; installed for its own lifetime.
class RecordingSink final : public MessageSink {
 public:
  struct Shown {
    bool error;  // the error box, with its full stop
    QString text;
  };

  RecordingSink();
  ~RecordingSink() override;
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void ShowMessage(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;

  std::vector<Shown> shown;
  // The texts alone, in order.
  QStringList Texts() const;

 private:
  MessageSink* previous_;
};

// A fresh program folder that is also the current folder while it lives, so that the relative
// default paths ("map", "staidx", ...) are looked up in it.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  ProgramPlaces Places() const;
  QString File(const QString& name) const;
  void Write(const QString& name, const QByteArray& content) const;
  QByteArray Read(const QString& name) const;

 private:
  quorvane::test::TempDir dir_;
  QString previous_;
};

template <class T>
T* Find(const QWidget& form, const char* name) {
  T* child = form.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

// The main window's outcome line, its measured time ("in 0.3 s") written as "in # s".
inline QString Outcome(const QWidget& form) {
  static const QRegularExpression time(QStringLiteral("in [0-9]+\\.[0-9] s"));
  return Find<QLabel>(form, "Vysledek")->text().replace(time, QStringLiteral("in # s"));
}

QColor TextColour(const QLineEdit* field);
QColor NormalColour();
inline const QColor Green(0, 128, 0);
inline const QColor Red(255, 0, 0);

}  // namespace quorvane::ui::test
