#pragma once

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
  explicit TMapExtendForm(QWidget* owner);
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
