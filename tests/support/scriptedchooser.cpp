/*
 * Installs itself as the dialog chooser on construction and puts back the previous chooser on
 * destruction, so scripted choosers nest with their scopes. Every dialog funnels through Next,
 * which logs the title and the question and then pops the next scripted reply.
 */
#include "support/scriptedchooser.hpp"

namespace quorvane::test {

ScriptedChooser::ScriptedChooser() : previous_(ui::SetDialogChooser(this)) {}

ScriptedChooser::~ScriptedChooser() { ui::SetDialogChooser(previous_); }

// The title is logged before any other check, so Titles and Asked stay aligned even for unexpected
// questions. With the script empty, the question is marked "unexpected" and answered as a cancel;
// a scripted Cancel also returns nullopt, as a dismissed dialog would.
std::optional<QString> ScriptedChooser::Next(const QString& question, const QString& title) {
  titles_ << title;
  if (answers_.empty()) {
    asked_ << QStringLiteral("unexpected ") + question;
    return std::nullopt;
  }
  asked_ << question;
  const Reply reply = answers_.front();
  answers_.pop_front();
  if (!reply.chosen) return std::nullopt;
  return reply.path;
}

std::optional<QString> ScriptedChooser::ChooseFolder(QWidget*, const QString& startFolder,
                                                     const QString& title) {
  return Next(QStringLiteral("folder ") + startFolder, title);
}

std::optional<QString> ScriptedChooser::ChooseOpenFile(QWidget*, const QString& filter,
                                                       const QString& title) {
  return Next(QStringLiteral("open ") + filter, title);
}

std::optional<QString> ScriptedChooser::ChooseSaveFile(QWidget*, const QString& fileName,
                                                       const QString& filter,
                                                       const QString& title) {
  return Next(QStringLiteral("save ") + fileName + QStringLiteral(" ") + filter, title);
}

}  // namespace quorvane::test
