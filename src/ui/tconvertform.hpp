#pragma once

#include <memory>

#include "ui/toolwindow.hpp"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace quorvane {
struct ConvertRequest;
}

namespace quorvane::ui {

// The conversion window: turns a map file into the other kind, a MUL file into a UOP file when
// the new name ends in ".uop" and a UOP file into a MUL file otherwise. Controls:
//   InputMap, InputBrowse     the map to convert
//   OutputMap, OutputBrowse   the new file
//   MapNumber                 n of map<n>LegacyMUL.uop; empty to take it from the name
//   Convert, Information, ProgressBar
class TConvertForm : public ToolWindow {
  Q_OBJECT

 public:
  TConvertForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);
  ~TConvertForm() override;

 protected:
  // Its frame known, the window is kept inside the screen.
  void showEvent(QShowEvent* event) override;

 private slots:
  void InputBrowseClick();
  void OutputBrowseClick();
  void ConvertClick();

 private:
  // What the fields say now; a map number that is no integer is a ConversionError.
  ConvertRequest Request() const;

  QLineEdit* input_ = nullptr;
  QLineEdit* output_ = nullptr;
  QLineEdit* number_ = nullptr;
  QPushButton* convert_ = nullptr;
  QLabel* information_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

}  // namespace quorvane::ui
