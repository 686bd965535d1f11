#pragma once

// The controls keep their Czech names (Prubeh = progress):
//   Label1      information line               Preskoceno second line (skipped IDs)
//   ProcentText percent text                   ProgressBar the bar

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/progress.hpp"

namespace Ui {
class TPrubehForm;
}

namespace quorvane::ui {

// The window a long operation shows while it works: a bar, the percentage, an information line
// and a second line. It is as wide as its title and its longest line, shrinks not while it is
// open, and cannot be closed by the user; it goes when its operation releases it.
class TPrubehForm : public QWidget {
  Q_OBJECT

 public:
  explicit TPrubehForm(QWidget* parent = nullptr);
  ~TPrubehForm() override;

  void SetInfo(const QString& text);
  void SetSecondLine(const QString& text);
  // Bar at 0..100 and the text "<n> %".
  void SetPercent(int percent);
  void SetBar(int position, int maximum);
  void SetPercentText(const QString& text);

  // What the window shows.
  QString Info() const;
  QString SecondLine() const;
  QString PercentText() const;

  // Places the window's centre on the centre of the given window (or of the screen).
  void CentreOver(const QWidget* other);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FitToTexts();

  std::unique_ptr<Ui::TPrubehForm> ui_;
  int titleRoom_ = 0;
};

// Hands the engine one TPrubehForm per stage step, centred over the given window.
class PrubehProgress : public quorvane::ProgressWindows {
 public:
  explicit PrubehProgress(QWidget* centreOver);
  std::unique_ptr<ProgressWindow> Open() override;

 private:
  QPointer<QWidget> centreOver_;
};

}  // namespace quorvane::ui
