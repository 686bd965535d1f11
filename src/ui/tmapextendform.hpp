#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "core/progress.hpp"

namespace Ui {
class TMapExtendForm;
}

namespace quorvane::ui {

// The enlargement window: makes a 7168x4096 map from a recognised smaller one. It shows its own
// progress.
class TMapExtendForm : public QDialog, private quorvane::ProgressWindow {
  Q_OBJECT

 public:
  explicit TMapExtendForm(QWidget* owner);
  ~TMapExtendForm() override;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void TLMapLoadClick();
  void SourceMapChange();
  void TLMapSaveClick();

 private:
  void FormCreate();
  // Shows the recognition of the map named by SourceMap.
  void NazevMapy();

  void SetInfo(const std::string& text) override;
  void SetSecondLine(const std::string& text) override;
  void SetPercent(int percent) override;
  void SetBar(int position, int maximum) override;
  void SetPercentText(const std::string& text) override;
  void ProcessMessages() override;
  void Linger(std::chrono::milliseconds duration) override;

  std::unique_ptr<Ui::TMapExtendForm> ui_;
  bool working_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace quorvane::ui
