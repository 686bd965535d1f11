#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "ui/dialogchooser.hpp"

namespace quorvane::test {

// Answers the file and folder dialogs from a script while it lives and notes each question as
// "folder <start>", "open <filter>" or "save <name> <filter>", and its title apart. An unscripted
// question fails the test by being answered with a cancel and noted as "unexpected ...".
class ScriptedChooser final : public ui::DialogChooser {
 public:
  ScriptedChooser();
  ~ScriptedChooser() override;
  ScriptedChooser(const ScriptedChooser&) = delete;
  ScriptedChooser& operator=(const ScriptedChooser&) = delete;

  // The next answers, in order.
  void Answer(const QString& path) { answers_.push_back({true, path}); }
  void Cancel() { answers_.push_back({false, QString()}); }

  std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder,
                                      const QString& title) override;
  std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter,
                                        const QString& title) override;
  std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& fileName,
                                        const QString& filter, const QString& title) override;

  const QStringList& Asked() const { return asked_; }
  // The title of each question, in the same order ("" for a dialog given none).
  const QStringList& Titles() const { return titles_; }
  bool AllAnswered() const { return answers_.empty(); }

 private:
  std::optional<QString> Next(const QString& question, const QString& title);

  struct Reply {
    bool chosen;
    QString path;
  };
  std::deque<Reply> answers_;
  QStringList asked_;
  QStringList titles_;
  ui::DialogChooser* previous_;
};

}  // namespace quorvane::test
