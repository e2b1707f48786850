// The real boxes that do not wait: they take the keyboard from the main
// window when they appear, close with Return or Space, and the tick goes on.
// Offscreen every shown window is activated; under an X server
// (QT_QPA_PLATFORM=xcb) the box is activated only when it asks for it.
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QMessageBox* stehende_box()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

TEST(BoxOhneWarten, TakesTheFocusAndClosesWithReturnOrSpaceWhileTheTickGoesOn)
{
    const struct {
        const char* fall;
        void (QtDialogs::*box)(const QString&);
        Qt::Key taste;
    } faelle[] = {
        {"notice, Return", &QtDialogs::hinweis_ohne_warten, Qt::Key_Return},
        {"notice, Space", &QtDialogs::hinweis_ohne_warten, Qt::Key_Space},
        {"error, Return", &QtDialogs::fehler_ohne_warten, Qt::Key_Return},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // A main window with the plate field, the operator typing into it.
        QWidget haupt;
        auto* kennzeichen = new QLineEdit(&haupt);
        (new QVBoxLayout(&haupt))->addWidget(kennzeichen);
        haupt.show();
        haupt.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&haupt));
        kennzeichen->setFocus();
        int ticks = 0;
        QTimer takt;
        QObject::connect(&takt, &QTimer::timeout, [&ticks] { ++ticks; });
        takt.start(1);

        QtDialogs dialogs;
        (dialogs.*f.box)(QStringLiteral("Das Kennzeichen \"AB 1\" ist schon auf dem Werksgelände."));
        const QPointer<QMessageBox> box = stehende_box();
        ASSERT_TRUE(box) << "shown at once";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }));
        const auto* ok = box->findChild<QPushButton*>();
        ASSERT_TRUE(ok);
        EXPECT_EQ(QApplication::focusWidget(), ok);
        EXPECT_EQ(box->defaultButton(), ok);

        // The keys go to the box, not into the plate field under it.
        QTest::keyClick(QApplication::focusWindow(), Qt::Key_X);
        EXPECT_TRUE(kennzeichen->text().isEmpty());

        const int vorher = ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > vorher + 2; })) << "the tick goes on under the box";
        ASSERT_TRUE(box && box->isVisible());

        QTest::keyClick(QApplication::focusWindow(), f.taste);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull() || !box->isVisible()) << "closed by the key";
        EXPECT_EQ(stehende_box(), nullptr);
    }
}

} // namespace
