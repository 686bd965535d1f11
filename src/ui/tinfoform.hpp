#pragma once

// The controls keep their Czech names (Info = about):
//   VypisVerze  version line                   Podekovani acknowledgements
//   Odkaz1      link to the README             Label1     link to the English changelog
//   TlacitkoOK  the OK button (Tlacitko = button)           Poznamka   note

#include <QDialog>
#include <memory>

namespace Ui {
class TInfoForm;
}

namespace quorvane::ui {

// The about window: the program's name, its version, the acknowledgements and two links to the
// documents shipped beside the program.
class TInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TInfoForm(QWidget* owner);
  ~TInfoForm() override;

  // The documents the two links open, shipped with the program.
  static QString ReadmePath();
  static QString ChangeLogPath();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void Odkaz1Click();
  void Label1Click();
  void TlacitkoOKClick();

 private:
  void FormCreate();

  std::unique_ptr<Ui::TInfoForm> ui_;
};

}  // namespace quorvane::ui
