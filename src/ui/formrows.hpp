#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace quorvane::ui {

// Rows of the small tool windows built in code rather than from a .ui file.

// A row label whose letter leads to its field, which QFormLayout::addRow gives only a field, not
// a row.
QLabel* LabelOf(QWidget* owner, const QString& text, QWidget* field);

// A line edit the tests find by its object name.
QLineEdit* Field(QWidget* owner, const char* name);

// A path field with its "..." button, which answers with an open dialog of the filter, titled
// with what it picks.
QHBoxLayout* PathRow(QWidget* owner, QLineEdit* field, const char* buttonName,
                     const QString& filter, const QString& title = QString());

// The filters of the file dialogs, in the window's language.
QString MapFilesFilter();  // a map of either kind
QString StaidxFilter();
QString StaticsFilter();
QString PictureFilter();

// Asks for a map and puts it in `map`, with its static index and statics (FindSiblings) in the
// other two fields, as the main window does: the statics files of another map would be measured
// against the wrong geometry. Nothing changes when the user cancels.
void PickMapWithStatics(QWidget* owner, QLineEdit* map, QLineEdit* staidx, QLineEdit* statics,
                        const QString& title = QString());

}  // namespace quorvane::ui
