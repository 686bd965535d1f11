#pragma once

// The controls keep their names (Map extend = enlarge the map):
//   SourceMap   path of the map to enlarge     TLMapLoad  the open-file button (TL = button)
//   TLMapSave   enlarge, after asking where to save
//   CheckBox    create map in memory (unticked: write directly into the new file)
//   Label1      "Map to enlarge :"              Label2     the note that statics stay as they are

#include <memory>
#include <string>

#include "ui/toolwindow.hpp"

namespace Ui {
class TMapExtendForm;
}

namespace quorvane::ui {

// The enlargement window: makes a 7168x4096 map from a recognised smaller one. It shows its own
// progress.
class TMapExtendForm : public ToolWindow {
  Q_OBJECT

 public:
  TMapExtendForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);
  ~TMapExtendForm() override;

 private slots:
  void TLMapLoadClick();
  void SourceMapChange();
  void TLMapSaveClick();

 private:
  void FormCreate();
  // Shows the recognition of the map named by SourceMap.
  void NazevMapy();

  std::unique_ptr<Ui::TMapExtendForm> ui_;
};

}  // namespace quorvane::ui
