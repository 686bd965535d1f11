/*
 * Builds the shared pieces of the small tool windows: translated filters for the file dialogs,
 * labels tied to their fields, line edits named for the tests, and path rows whose "..." button
 * fills a field from an open dialog. Every dialog here goes through Dialogs(), so a chooser set
 * for tests answers it instead of a modal window.
 */
#include "ui/formrows.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialogchooser.hpp"
#include "ui/siblings.hpp"

namespace quorvane::ui {
namespace {

// This uses the "quorvane::ui::FileFilters" context, the same one the QT_TRANSLATE_NOOP markers
// below use, so the marked filters are found.
QString FilterText(const char* text) {
  return QCoreApplication::translate("quorvane::ui::FileFilters", text);
}

}  // namespace

QString MapFilesFilter() {
  return FilterText(
      QT_TRANSLATE_NOOP("quorvane::ui::FileFilters", "Ultima Online MAP (*.mul *.uop)"));
}
QString StaidxFilter() {
  return FilterText(QT_TRANSLATE_NOOP("quorvane::ui::FileFilters", "Staidx MUL (*.mul)"));
}
QString StaticsFilter() {
  return FilterText(QT_TRANSLATE_NOOP("quorvane::ui::FileFilters", "Statics MUL (*.mul)"));
}
QString PictureFilter() {
  return FilterText(QT_TRANSLATE_NOOP("quorvane::ui::FileFilters", "PNG picture (*.png)"));
}

QLabel* LabelOf(QWidget* owner, const QString& text, QWidget* field) {
  auto* label = new QLabel(text, owner);
  label->setBuddy(field);
  return label;
}

QLineEdit* Field(QWidget* owner, const char* name) {
  auto* field = new QLineEdit(owner);
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

QHBoxLayout* PathRow(QWidget* owner, QLineEdit* field, const char* buttonName,
                     const QString& filter, const QString& title) {
  auto* button = new QPushButton(QStringLiteral("..."), owner);
  button->setObjectName(QString::fromLatin1(buttonName));
  // The button's context object is owner, so the connection ends when owner is destroyed. The
  // filter and title are copied into the lambda. A cancelled dialog leaves the field as it was.
  QObject::connect(button, &QPushButton::clicked, owner, [owner, field, filter, title] {
    if (const auto chosen = Dialogs().ChooseOpenFile(owner, filter, title)) {
      field->setText(*chosen);
    }
  });
  // The row has no parent; it is owned by the layout the caller adds it to.
  auto* row = new QHBoxLayout;
  row->addWidget(field, 1);
  row->addWidget(button);
  return row;
}

void PickMapWithStatics(QWidget* owner, QLineEdit* map, QLineEdit* staidx, QLineEdit* statics,
                        const QString& title) {
  const auto chosen = Dialogs().ChooseOpenFile(owner, MapFilesFilter(), title);
  if (!chosen) return;
  map->setText(*chosen);
  // Both statics fields are replaced with what FindSiblings reports for the chosen map, so no path
  // of a previously chosen map stays next to it.
  const SiblingFiles siblings = FindSiblings(*chosen);
  staidx->setText(siblings.staidx);
  statics->setText(siblings.statics);
}

}  // namespace quorvane::ui
