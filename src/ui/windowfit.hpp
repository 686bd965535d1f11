#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QSize>

class QWidget;

namespace quorvane::ui {

// A scroll area that asks for the whole size of what it holds, so that a window built around it
// is as large as its content wherever the screen has room, and scrolls only where it has not.
class ContentScrollArea : public QScrollArea {
 public:
  explicit ContentScrollArea(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

// A one-line label that never widens its window: a text longer than the label ends in an
// ellipsis and shows whole as the label's tooltip. text() is always the whole text.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void SetWholeText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateToolTip();
};

// The part of the window's screen that windows may use, less the window's frame.
QSize RoomForClientArea(const QWidget* window);

// Keeps a top-level window inside its screen's available area: moved back in where it sticks
// out, and never larger than the area.
void KeepOnScreen(QWidget* window);

}  // namespace quorvane::ui
