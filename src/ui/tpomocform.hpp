#pragma once

// The controls keep their Czech names (Pomoc = help): PomocText the help text, Ok the button.

#include <QDialog>
#include <memory>

namespace Ui {
class TPomocForm;
}

namespace quorvane::ui {

// The help window: the help text in English and Czech, and "Ok".
class TPomocForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPomocForm(QWidget* owner);
  ~TPomocForm() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void OkClick();

 private:
  std::unique_ptr<Ui::TPomocForm> ui_;
};

}  // namespace quorvane::ui
