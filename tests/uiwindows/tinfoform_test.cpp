#include "ui/tinfoform.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "uncut.hpp"

using quorvane::ui::TInfoForm;

// Stands in for the system's default handler of file addresses.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls << url; }
};

class TInfoFormTest : public QObject {
  Q_OBJECT

 private slots:
  void versionLineAndTitle() {
    QWidget owner;
    TInfoForm form(&owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane - About"));
    QCOMPARE(form.findChild<QLabel*>("VypisVerze")->text(),
             QStringLiteral("Program version : " QUORVANE_EXPECTED_VERSION));
    auto* title = form.findChild<QLabel*>("TextCopy");
    QCOMPARE(title->text(), QStringLiteral("Quorvane"));
    QCOMPARE(title->font().pixelSize(), 43);
    QVERIFY(title->font().weight() >= QFont::Bold);
    auto* ok = form.findChild<QPushButton*>("TlacitkoOK");
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(quorvane::test::CutTexts(&form).isEmpty(),
             qPrintable(quorvane::test::CutTexts(&form).join(", ")));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    quorvane::test::SaveGrab(&form, QStringLiteral("tinfoform.png"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }

  void acknowledgementsAreEditableButNotKept() {
    QWidget owner;
    QString initial;
    {
      TInfoForm form(&owner);
      auto* thanks = form.findChild<QPlainTextEdit*>("Podekovani");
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
    QCOMPARE(again.findChild<QPlainTextEdit*>("Podekovani")->toPlainText(), initial);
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
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    QWidget owner;
    TInfoForm form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* link = form.findChild<QLabel*>(label);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(link->font().italic());
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(opened.urls.front(),
             QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/" + document));
    QVERIFY(form.isVisible());
  }
};

QTEST_MAIN(TInfoFormTest)
#include "tinfoform_test.moc"
