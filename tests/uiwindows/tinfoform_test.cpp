/*
 * Checks the "Quorvane - About" dialog: its version line, its large bold title, its fixed size and
 * its Ok button, which accepts and hides it. It also checks that the acknowledgements text can be
 * typed into, yet each new dialog starts from the same text, and that clicking either of two
 * italic link labels asks to open a document in the application directory while the dialog stays
 * open.
 */
#include "ui/tinfoform.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "core/version.hpp"
#include "support/controls.hpp"
#include "support/uncut.hpp"
#include "support/urlcatcher.hpp"

namespace quorvane::test {

using ui::TInfoForm;

class TInfoFormTest : public QObject {
  Q_OBJECT

 private slots:
  void versionLineAndTitle() {
    QWidget owner;
    TInfoForm form(&owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane - About"));
    QCOMPARE(Label(form, "VypisVerze"), QStringLiteral("Program version : ") + Q(VersionText));
    auto* title = Child<QLabel>(form, "TextCopy");
    QCOMPARE(title->text(), QStringLiteral("Quorvane"));
    QCOMPARE(title->font().pixelSize(), 43);
    QVERIFY(title->font().weight() >= QFont::Bold);
    auto* ok = Child<QPushButton>(form, "TlacitkoOK");
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window is exposed first, so the check runs on the laid-out sizes; any texts CutTexts
    // reports are joined into the failure message.
    QVERIFY2(CutTexts(&form).isEmpty(), qPrintable(CutTexts(&form).join(", ")));
    // Equal minimum and maximum sizes leave the dialog nothing to resize.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    SaveGrab(&form, QStringLiteral("tinfoform.png"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }

  void acknowledgementsAreEditableButNotKept() {
    QWidget owner;
    QString initial;
    {
      // The braces destroy this dialog before the second one is built, so the final comparison
      // shows that typed text is not carried over to a new instance.
      TInfoForm form(&owner);
      auto* thanks = Child<QPlainTextEdit>(form, "Podekovani");
      QVERIFY(!thanks->isReadOnly());
      initial = thanks->toPlainText();
      QCOMPARE(initial.split(QLatin1Char('\n')).size(), 7);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      thanks->setFocus();
      QTest::keyClicks(thanks, QStringLiteral("typed"));
      QVERIFY(thanks->toPlainText().contains(QStringLiteral("typed")));
    }
    TInfoForm again(&owner);
    QCOMPARE(Child<QPlainTextEdit>(again, "Podekovani")->toPlainText(), initial);
  }

  void linksOpenTheDocumentsBesideTheProgram_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("document");
    QTest::addRow("Odkaz1") << QStringLiteral("Odkaz1") << QStringLiteral("README.md");
    QTest::addRow("Label1") << QStringLiteral("Label1") << QStringLiteral("changelog_english.txt");
  }

  void linksOpenTheDocumentsBesideTheProgram() {
    QFETCH(QString, label);
    QFETCH(QString, document);
    UrlCatcher catcher;
    QWidget owner;
    TInfoForm form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // qPrintable yields a temporary char pointer, which lives only until this call returns.
    auto* link = Child<QLabel>(form, qPrintable(label));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(link->font().italic());
    QTest::mouseClick(link, Qt::LeftButton);
    // Exactly one URL must be recorded: a local-file URL joining the application directory and the
    // document name.
    QCOMPARE(
        catcher.opened,
        QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/" + document)});
    // Following a link leaves the dialog open.
    QVERIFY(form.isVisible());
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TInfoFormTest)
#include "tinfoform_test.moc"
