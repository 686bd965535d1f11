#pragma once

#include <QStringList>

class QWidget;

namespace quorvane::test {

// Names of the labels, buttons and check boxes of a shown window that have less room than their
// text needs; empty when every text shows whole.
QStringList CutTexts(QWidget* window);

// Saves a picture of the window as it is drawn, for looking at by eye.
void SaveGrab(QWidget* window, const QString& fileName);

}  // namespace quorvane::test
