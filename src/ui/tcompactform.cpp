/*
 * Compacts a statics file from the static index, statics, map and height text that the
 * MapFilesDialog base collects. A click reads those fields once into a CompactRequest and runs
 * CompactStatics inside CommandHistory::Run, which hands it a Backups pointer. The label then says
 * whether anything was written and how the sizes compare, and any failure is reported only after
 * the button works again.
 */
#include "ui/tcompactform.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errorreport.hpp"
#include "tools/compact.hpp"
#include "ui/commandhistory.hpp"
#include "ui/messagesink.hpp"

namespace quorvane::ui {

TCompactForm::TCompactForm(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : MapFilesDialog(owner, messages),
      commands_(commands),
      compact_(new QPushButton(tr("&Compact"), this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TCompactForm"));
  setWindowTitle(tr("Compact statics"));
  compact_->setObjectName(QStringLiteral("CompactButton"));
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  // The placeholder is the only hint on screen of what an empty map field stands for.
  MapField()->setPlaceholderText(tr("the one beside the static index when empty"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(FileRows());
  layout->addWidget(compact_);
  layout->addWidget(summary_);
  SizeForPaths(QSize(520, 160));

  connect(compact_, &QPushButton::clicked, this, &TCompactForm::CompactClick);
}

void TCompactForm::CompactClick() {
  summary_->clear();
  // The fields are read once, before the button is disabled, and the lambdas below capture this
  // request by reference.
  const CompactRequest request{StaidxFile(), StaticsFile(), MapFile(), HeightText()};
  compact_->setEnabled(false);
  const auto failure = Attempt([&] {
    SilentProgress progress;
    CompactResult result;
    // Progress is kept silent: this window has no bar, only the summary line.
    commands_.Run([&](Backups* backups) { result = CompactStatics(request, progress, backups); });
    // An unwritten result still carries bytesAfter, so the line can tell the size the statics
    // already have.
    if (!result.written) {
      summary_->setText(tr("The statics are already compact (%1 bytes); nothing was written.")
                            .arg(result.bytesAfter));
      return;
    }
    summary_->setText(tr("Statics: %1 bytes before, %2 after; %3 of %4 blocks have statics.")
                          .arg(result.bytesBefore)
                          .arg(result.bytesAfter)
                          .arg(result.blocksWithStatics)
                          .arg(result.entries));
  });
  compact_->setEnabled(true);
  // The button is enabled again before the report appears, so it is usable whichever way Attempt
  // ended.
  if (failure) ShowReport(this, Sink(), WithReason(*failure));
}

}  // namespace quorvane::ui
