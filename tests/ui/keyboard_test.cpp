// The main window without a mouse: mnemonics, F1, Ctrl+Q and Return.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "support/controls.hpp"
#include "support/programfolder.hpp"
#include "support/recordingsink.hpp"
#include "ui/language.hpp"
#include "ui/tquorvaneform.hpp"

namespace quorvane::test {

using ui::TQuorvaneForm;

namespace {

// The letter after the single "&" of a text, lower case; nothing without one.
QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
}

// Shows the window and gives it the keyboard, as a user's click on it would.
void Activate(QWidget& form) {
  form.show();
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Closes the first modal window that shows up and tells which class it was.
class ModalCloser : public QObject {
 public:
  ModalCloser() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      shown = QString::fromLatin1(modal->metaObject()->className());
      timer_.stop();
      modal->close();
    });
    timer_.start();
  }
  QString shown;

 private:
  QTimer timer_;
};

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  // One letter for one control: a letter used twice would only cycle between its owners. The
  // menus of the menu bar share the letters with the window's controls; the items of each menu
  // have letters of their own. The same in every language of the window.
  void mnemonicsAreUniqueAndEverywhere_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("en") << ui::EnglishCode;
    QTest::newRow("cs") << ui::CzechCode;
  }
  void mnemonicsAreUniqueAndEverywhere() {
    QFETCH(QString, code);
    QVERIFY(ui::UseLanguage(code));
    const auto english = qScopeGuard([] { ui::UseLanguage(ui::EnglishCode); });
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QStringList owners;
    QStringList missing;
    QHash<QChar, QString> taken;
    const auto claim = [&](QHash<QChar, QString>& letters, const QString& owner,
                           const QString& text) {
      const QChar letter = Mnemonic(text);
      if (letter.isNull()) {
        missing << owner;
      } else if (letters.contains(letter)) {
        owners << letters[letter] + " and " + owner + " share " + letter;
      } else {
        letters.insert(letter, owner);
      }
    };
    for (QAction* menu : form.menuBar()->actions()) claim(taken, menu->objectName(), menu->text());
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
      // The pickers never take the focus; buttons without a text belong to the toolkit.
      if (button->text().isEmpty() || button->text() == QLatin1String("...")) continue;
      claim(taken, button->objectName(), button->text());
    }
    for (const QLabel* label : form.findChildren<QLabel*>()) {
      if (label->buddy() != nullptr && !Mnemonic(label->text()).isNull()) {
        claim(taken, label->objectName(), label->text());
      }
    }
    for (const QMenu* menu : form.menuBar()->findChildren<QMenu*>()) {
      QHash<QChar, QString> items;
      for (const QAction* item : menu->actions()) claim(items, item->objectName(), item->text());
    }
    QVERIFY2(owners.isEmpty(), qPrintable(owners.join(QStringLiteral("; "))));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    // The labels that lead to fields the keyboard otherwise reaches only by Tab.
    for (const char* label : {"ZdrojText", "CilText", "Label1"}) {
      QVERIFY2(Child<QLabel>(form, label)->buddy() != nullptr, label);
    }
  }

  void altKeysReachTheirControls() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Activate(form);
    // A button's letter presses it the way a click does, after showing it pressed for a moment.
    QTest::keyClick(&form, Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(Child<QCheckBox>(form, "CheckBox2")->isChecked());
    // Statics cell by cell and its two ticks, each by its own letter.
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(Child<QCheckBox>(form, "CheckBox1")->isChecked());
    QTest::keyClick(&form, Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(Child<QRadioButton>(form, "ZpusobStatiky1")->isChecked());
    QTest::keyClick(&form, Qt::Key_K, Qt::AltModifier);
    QTRY_VERIFY(Child<QCheckBox>(form, "PonechatStatiku")->isChecked());
    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(!Child<QCheckBox>(form, "StatikaSTerenem")->isChecked());
    QTest::keyClick(&form, Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(Child<QRadioButton>(form, "ZpusobStatiky0")->isChecked());
    QVERIFY(!Child<QCheckBox>(form, "PonechatStatiku")->isEnabled());
    QTest::keyClick(&form, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(Child<QRadioButton>(form, "TypKopirovani0")->isChecked());
    QVERIFY(!Child<QLineEdit>(form, "CAZ1")->isEnabled());
    QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(form, "CilCesta"));
    QTest::keyClick(&form, Qt::Key_I, Qt::AltModifier);
    QVERIFY(Child<QComboBox>(form, "PreskocitID")->hasFocus());
    // Alt+C is COPY, which refuses the red map paths of a first start.
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(sink.Shown(), QStringList("message: Some coordinates are wrong!"));
  }

  void f1OpensTheHelp() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Activate(form);
    ModalCloser closer;
    QTest::keyClick(&form, Qt::Key_F1);
    QCOMPARE(closer.shown, QStringLiteral("quorvane::ui::TPomocForm"));
  }

  void ctrlQClosesAndSaves() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Activate(form);
    // The first field has the keyboard at start.
    QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(form, "ZdrojCesta"));
    QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form.isVisible());
    QVERIFY(QFileInfo::exists(folder.Places().settingsBesideProgram));
    QVERIFY(sink.Shown().isEmpty());
  }

  // Return is COPY from any control that has no use of its own for the key.
  void returnRunsCopy_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char* name : {"ZdrojCesta", "ZAX", "CAZ2", "SCMapY", "CheckBox1", "TypKopirovani1",
                             "PreskocitID", "Kopirovat"}) {
      QTest::addRow("Return in %s", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
    }
    QTest::addRow("keypad Enter in ZAY") << QStringLiteral("ZAY") << int(Qt::Key_Enter);
  }

  void returnRunsCopy() {
    QFETCH(QString, control);
    QFETCH(int, key);
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Activate(form);
    QWidget* target = Child<QWidget>(form, control.toLatin1().constData());
    if (auto* box = qobject_cast<QComboBox*>(target)) target = box->lineEdit();
    target->setFocus();
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCOMPARE(sink.Shown(), QStringList("message: Some coordinates are wrong!"));
    QCOMPARE(Outcome(form), QStringLiteral("Some coordinates are wrong!"));

    // Not while COPY is off, as it is while a copy runs; nor with a modifier.
    sink.Clear();
    Child<QPushButton>(form, "Kopirovat")->setEnabled(false);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    Child<QPushButton>(form, "Kopirovat")->setEnabled(true);
    QTest::keyClick(target, Qt::Key(key), modifiers | Qt::ShiftModifier);
    QCOMPARE(sink.Shown(), QStringList());
  }
};

}  // namespace quorvane::test

int RunKeyboardTests(int argc, char** argv) {
  quorvane::test::KeyboardTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "keyboard_test.moc"
