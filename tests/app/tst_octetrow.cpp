// Octet rows take an address typed or pasted the natural way, on the real window.
#include "app/ConnectionPage.h"
#include "app/OctetRowKeys.h"
#include "pages/BacnetPage.h"
#include "pages/G50Page.h"
#include "pages/NetworkPage.h"
#include "support/MessageRecorder.h"
#include "support/WorkDir.h"
#include "window/AppWindows.h"
#include "window/Main1.h"
#include "window/PageIndex.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace
{
using Row = std::array<QLineEdit*, 4>;

// Builds the row's four texts in field order so one comparison checks the whole row, e.g. {"192",
// "168", "001", "001"}.
QStringList texts(const Row& row)
{
    QStringList t;
    for (QLineEdit* f : row)
        t << f->text();
    return t;
}

OctetRowKeys* keysOf(const Row& row)
{
    // Looks for the key handler among the children of the first field's parent, so it finds the
    // handler only if it sits beside the fields. A row without one gives null, which
    // everyOctetRowHasIt relies on.
    return row[0]->parentWidget()->findChild<OctetRowKeys*>();
}
} // namespace

class TestOctetRow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<TMainForm> w;

    Row connectionRow() const { return w->ConnPage->Address; }

private slots:
    void init()
    {
        // Each test function gets a fresh work directory, message recorder and window, so what one
        // test types or pastes cannot leak into the next.
        dir = std::make_unique<WorkDir>();
        messages = std::make_unique<MessageRecorder>();
        w = CreateAppWindows({"vm_krx_cfg"});
        w->show();
        // Key clicks are sent to whatever widget has focus, so the window must be active before
        // any test starts typing.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of setup: the window goes first, while the recorder
        // and work directory it may use still exist.
        w.reset();
        messages.reset();
        dir.reset();
    }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("focused");
        QTest::newRow("full address") << "127.0.0.40" << QStringList{"127", "0", "0", "40"} << 3;
        // With a three-character limit, "100" fills field 1 and the fourth digit lands in field 2,
        // and so on. The last "40" stays in field 4 because no field follows it.
        QTest::newRow("three digits move on")
            << "10020030040" << QStringList{"100", "200", "300", "40"} << 3;
        QTest::newRow("dot after a full field is not doubled")
            << "192.168.1.1" << QStringList{"192", "168", "1", "1"} << 3;
        // The dot after "1" moves to field 2 without filling the rest. Fields 3 and 4 keep their
        // start-up "001", and focus stays on field 2.
        QTest::newRow("dot moves on from a short field")
            << "1.2" << QStringList{"1", "2", "001", "001"} << 1;
        // After "4" reaches field 4, the extra dot is dropped, so the "5" is appended there and
        // gives "45".
        QTest::newRow("dots past the last field are dropped")
            << "1.2.3.4.5" << QStringList{"1", "2", "3", "45"} << 3;
    }
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QFETCH(int, focused);
        const Row row = connectionRow();
        // Every expected row assumes this start-up address.
        QCOMPARE(texts(row), QStringList({"192", "168", "001", "001"}));
        row[0]->setFocus();
        // Selecting the field first makes the first key replace "192" instead of being added to
        // it.
        row[0]->selectAll();
        // Each key goes where the focus is, as a keyboard's would.
        for (QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCOMPARE(texts(row), expected);
        QCOMPARE(QApplication::focusWidget(), row[std::size_t(focused)]);
        // The limit checked here is what moves typing on after three characters in this row.
        for (QLineEdit* f : row)
            QCOMPARE(f->maxLength(), 3);
    }

    // The page rows limit typing with a validator instead of a length: the same keys.
    void typingIntoAPageRow()
    {
        // The network tab is made visible and current so its fields can take focus and receive
        // keys.
        w->PageControl->setTabVisible(NetworkTab, true);
        w->PageControl->setCurrentIndex(NetworkTab);
        const Row row = {w->NetPage->Octets[0], w->NetPage->Octets[1], w->NetPage->Octets[2],
                         w->NetPage->Octets[3]};
        row[0]->setFocus();
        for (char c : QByteArray("10.0.0.1234"))
            QTest::keyClick(QApplication::focusWidget(), c);
        // The network row has no length limit. The validator rejects the fourth digit of "1234",
        // so the last field keeps "123".
        QCOMPARE(texts(row), QStringList({"10", "0", "0", "123"}));
    }

    void pasteFillsTheRow_data()
    {
        QTest::addColumn<int>("into");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QStringList>("expected");
        // A clip with a dot fills from the focused field. A full quad fills all four fields even
        // when pasted into field 3.
        QTest::newRow("quad into field 1")
            << 0 << "127.0.0.41" << QStringList{"127", "0", "0", "41"};
        QTest::newRow("quad into field 3, with blanks") << 2 << " 10.1.2.3\n"
                                                        << QStringList{"10", "1", "2", "3"};
        QTest::newRow("part of one from field 3")
            << 2 << "7.8" << QStringList{"192", "168", "7", "8"};
        // Each part is cut to three characters, so "1234" becomes "123".
        QTest::newRow("overlong parts are cut")
            << 0 << "1234.5.6.7" << QStringList{"123", "5", "6", "7"};
        QTest::newRow("no dot: an ordinary paste")
            << 1 << "9" << QStringList{"192", "9", "001", "001"};
    }
    void pasteFillsTheRow()
    {
        QFETCH(int, into);
        QFETCH(QString, clip);
        QFETCH(QStringList, expected);
        const Row row = connectionRow();
        QApplication::clipboard()->setText(clip);
        row[std::size_t(into)]->setFocus();
        // Selecting the text first makes an ordinary paste replace the field's text, as the "no
        // dot" row expects ("192" stays, field 2 becomes "9").
        row[std::size_t(into)]->selectAll();
        QTest::keySequence(row[std::size_t(into)], QKeySequence::Paste);
        QCOMPARE(texts(row), expected);
    }

    void contextMenuPasteFillsTheRow()
    {
        const Row row = w->G50Pg->Octets;
        QApplication::clipboard()->setText("10.20.30.40");
        OctetRowKeys* keys = keysOf(row);
        QVERIFY(keys);
        // The menu is built for field 2 and owned by this test through the unique_ptr. Its paste
        // action is found by object name, not by its text.
        std::unique_ptr<QMenu> menu(keys->contextMenu(1));
        QAction* paste = menu->findChild<QAction*>("edit-paste");
        QVERIFY(paste);
        paste->trigger();
        // Although the menu belongs to field 2, a full quad still fills the whole row.
        QCOMPARE(texts(row), QStringList({"10", "20", "30", "40"}));
    }

    void everyOctetRowHasIt()
    {
        // The network page's fields 5 to 8 form its second row. The failure message names the
        // row's first field so it shows which row lacks the handler.
        const Row rows[] = {w->ConnPage->Address,
                            w->G50Pg->Octets,
                            {w->NetPage->Octets[4], w->NetPage->Octets[5], w->NetPage->Octets[6],
                             w->NetPage->Octets[7]}};
        for (const Row& row : rows)
            QVERIFY2(keysOf(row), qPrintable(row[0]->objectName()));
    }
};

QTEST_MAIN(TestOctetRow)
#include "tst_octetrow.moc"
