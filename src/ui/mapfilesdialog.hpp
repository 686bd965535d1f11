#pragma once

#include <QDialog>
#include <QSize>
#include <string>

class QFormLayout;
class QLineEdit;
class QShowEvent;

namespace quorvane::ui {

class MessageSink;

// A tool window over the files of one map (verify, compact): the map, its static index, its
// statics, and the height of a map of an unknown size, as the main window hands them over.
class MapFilesDialog : public QDialog {
  Q_OBJECT

 public:
  // The files to start from, as the main window holds them.
  void SetPaths(const QString& map, const QString& staidx, const QString& statics);

 protected:
  // The fields are made here, first of the window's controls, so that they lead its Tab order.
  MapFilesDialog(QWidget* owner, MessageSink& messages);

  MessageSink& Sink() const { return messages_; }

  // The rows of the four fields with their "..." buttons; a window adds rows of its own after
  // them. Made once the window's own controls stand, so that the buttons follow those in the Tab
  // order.
  QFormLayout* FileRows();
  // Room for long paths where the screen has it, at least `least`; on a small screen no more than
  // it has.
  void SizeForPaths(QSize least);

  QLineEdit* MapField() const { return map_; }
  // The paths as the engine names files, and the height as typed without the blanks around it.
  std::string MapFile() const;
  std::string StaidxFile() const;
  std::string StaticsFile() const;
  std::string HeightText() const;

  void showEvent(QShowEvent* event) override;

 private:
  MessageSink& messages_;
  QLineEdit* map_;
  QLineEdit* staidx_;
  QLineEdit* statics_;
  QLineEdit* height_;
};

}  // namespace quorvane::ui
