#include "ui/windowfit.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace quorvane::ui {

ContentScrollArea::ContentScrollArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // Only ever scrolled up and down: the window is always at least as wide as its content.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize ContentScrollArea::sizeHint() const {
  if (widget() == nullptr) return QScrollArea::sizeHint();
  return widget()->sizeHint();
}

QSize ContentScrollArea::minimumSizeHint() const {
  if (widget() == nullptr) return QScrollArea::minimumSizeHint();
  // As wide as the content, a few lines high; whoever lets it scroll adds the scroll bar.
  return {widget()->minimumSizeHint().width(), 4 * fontMetrics().height()};
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetWholeText(const QString& text) {
  setText(text);
  UpdateToolTip();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  // Eliding works in fractions of a pixel: a text exactly as wide as the label, in whole pixels,
  // would lose its end.
  const bool fits = fontMetrics().horizontalAdvance(text()) <= area.width();
  const QString shown =
      fits ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area,
                        static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

void ElidedLabel::UpdateToolTip() {
  const bool cut = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
  setToolTip(cut ? text() : QString());
}

namespace {

QRect AvailableArea(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Known once the window is shown; before that the window has no frame yet.
QSize FrameExtra(const QWidget* window) {
  if (!window->isVisible()) return {0, 0};
  return window->frameGeometry().size() - window->geometry().size();
}

}  // namespace

QSize RoomForClientArea(const QWidget* window) {
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  return area.size() - FrameExtra(window);
}

void KeepOnScreen(QWidget* window) {
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return;
  const QSize room = RoomForClientArea(window);
  if (window->width() > room.width() || window->height() > room.height()) {
    window->resize(window->size().boundedTo(room));
  }
  const QRect frame = window->frameGeometry();
  const int x = std::clamp(frame.left(), area.left(),
                           std::max(area.left(), area.right() - frame.width() + 1));
  const int y =
      std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1));
  if (x != frame.left() || y != frame.top()) window->move(x, y);
}

}  // namespace quorvane::ui
