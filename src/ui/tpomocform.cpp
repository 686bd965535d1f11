/*
 * Shows the help text in a dialog that its Ok button accepts. Each showing moves the cursor and
 * the scroll bar back to the start, so an earlier reading does not carry over.
 */
#include "ui/tpomocform.hpp"

#include <QScrollBar>
#include <QTextCursor>

#include "ui_tpomocform.h"

namespace quorvane::ui {

TPomocForm::TPomocForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TPomocForm>()) {
  ui_->setupUi(this);
  connect(ui_->Ok, &QPushButton::clicked, this, &TPomocForm::OkClick);
}

TPomocForm::~TPomocForm() = default;

void TPomocForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every showing starts at the top of the text.
  ui_->PomocText->moveCursor(QTextCursor::Start);
  ui_->PomocText->verticalScrollBar()->setValue(0);
}

void TPomocForm::OkClick() { accept(); }

}  // namespace quorvane::ui
