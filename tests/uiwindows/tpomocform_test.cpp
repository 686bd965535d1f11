#include "ui/tpomocform.hpp"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "support/controls.hpp"
#include "support/uncut.hpp"

namespace quorvane::test {

using ui::TPomocForm;

namespace {

// Reads the whole text afresh on each call and splits it on newlines, so blank lines come back as
// empty strings and the count includes them.
QStringList HelpLines(TPomocForm& form) {
  return Child<QPlainTextEdit>(form, "PomocText")->toPlainText().split(QLatin1Char('\n'));
}

const QStringList MapLines = {
    QStringLiteral("map0.mul - Mondain's Legacy - 7168x4096"),
    QStringLiteral("map0.mul - Felucca+Trammel - 6144x4096"),
    QStringLiteral("map1.mul - Mondain's Legacy - 7168x4096"),
    QStringLiteral("map2.mul - Ilshenar - 2304x1600"),
    QStringLiteral("map3.mul - Malas - 2560x2048"),
    QStringLiteral("map4.mul - Tokuno - 1448x1448"),
};

}  // namespace

class TPomocFormTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndControls() {
    QWidget owner;
    TPomocForm form(&owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane - Help"));
    auto* text = Child<QPlainTextEdit>(form, "PomocText");
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto* ok = Child<QPushButton>(form, "Ok");
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The text area must keep at least 372 by 257 pixels once the dialog is laid out and shown.
    QVERIFY(text->width() >= 372 && text->height() >= 257);
    // An empty join means CutTexts reports no control of the shown form.
    QCOMPARE(CutTexts(&form).join(", "), QString());
    // A fixed dialog: it cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Keeps a picture of the shown dialog under this name.
    SaveGrab(&form, QStringLiteral("tpomocform.png"));
  }

  void englishLinesAsGiven_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    const QStringList english = {
        QStringLiteral("In this program you can copy selected region from one map to another "),
        QStringLiteral("with or without statics."),
        QString(),
        QStringLiteral("In Z1 and Z2 you can change map altitude."),
        QStringLiteral("If you wish change altitude to 10, type value 10 in Z1 and Z2."),
        QStringLiteral("If you wish change altitude from between 10 to 20 (random), type value "),
        QStringLiteral("Z1- "),
        QStringLiteral("10 and Z2 - 20."),
        QString(),
        QStringLiteral("Maps size:"),
    };
    const QStringList all = english + MapLines;
    for (int i = 0; i < all.size(); ++i) {
      QTest::addRow("line %d", i + 1) << i + 1 << all[i];
    }
    QTest::addRow("separator") << 17 << QString(47, QLatin1Char('-'));
    QTest::addRow("Czech heading of the sizes")
        << 31 << QStringLiteral("Rozměry jednotlivých map:");
    for (int i = 0; i < MapLines.size(); ++i) {
      QTest::addRow("Czech map line %d", 32 + i) << 32 + i << MapLines[i];
    }
  }

  void englishLinesAsGiven() {
    QFETCH(int, line);
    QFETCH(QString, expected);
    QWidget owner;
    TPomocForm form(&owner);
    const QStringList lines = HelpLines(form);
    // The count is checked on every row so that a shift of any line fails here before the line
    // itself is compared.
    QCOMPARE(lines.size(), 37);
    QCOMPARE(lines[line - 1], expected);
  }

  void czechPartIsTranslatedAndHasItsAdditions() {
    QWidget owner;
    TPomocForm form(&owner);
    const QStringList czech = HelpLines(form).mid(17, 13);
    // Nothing of the English text is carried over untranslated.
    for (const QString& line : czech) {
      // Compared only against the first ten lines, the English prose; the map lines are meant to
      // repeat and are not in this range.
      if (!line.isEmpty()) QVERIFY2(!HelpLines(form).mid(0, 10).contains(line), qPrintable(line));
    }
    const QString joined = czech.join(QLatin1Char(' '));
    QVERIFY(joined.contains(QStringLiteral("Z1")) && joined.contains(QStringLiteral("Z2")));
    QVERIFY(joined.contains(QStringLiteral("pod políčky s cestami")));
    QVERIFY(joined.contains(QStringLiteral("bez jakéhokoli omezení")));
    QVERIFY(joined.contains(QStringLiteral("nekontroluje")));
  }

  void everyShowingStartsAtTheTop() {
    QWidget owner;
    TPomocForm form(&owner);
    auto* text = Child<QPlainTextEdit>(form, "PomocText");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QScrollBar* bar = text->verticalScrollBar();
    // The text must overflow the view, or a value of 0 after showing again would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    bar->setValue(bar->maximum());
    // Moving the cursor to the end as well ensures that the top is restored on showing again, and
    // not merely kept by an unmoved cursor.
    text->moveCursor(QTextCursor::End);
    QTest::mouseClick(Child<QPushButton>(form, "Ok"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // Ok hides the dialog with the Accepted result.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(bar->value(), 0);
  }

  void closeBoxEndsTheShowing() {
    QWidget owner;
    TPomocForm form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // close() returning true means the close was accepted and not ignored.
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TPomocFormTest)
#include "tpomocform_test.moc"
