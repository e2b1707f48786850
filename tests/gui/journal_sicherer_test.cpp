// The thread that flushes the journal: it reports the last number it made
// durable, and a flush that fails names the file.
#include "files/text_file.h"
#include "platform/journal_sicherer.h"
#include "../temp_dir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(JournalSicherer, MeldetDieLetzteGesicherteNummerOderDenFehler)
{
    TempDir d;
    const auto datei = d / "Journal.txt";
    zeilen_schreiben(datei, {"eins", "zwei", "drei"});
    {
        Journal_Sicherer s(datei);
        QSignalSpy gesichert(&s, &Journal_Sicherer::gesichert);
        QSignalSpy fehler(&s, &Journal_Sicherer::fehlgeschlagen);
        s.sichern(1);
        s.sichern(3);
        s.sichern(2);  // older than what was asked: nothing more
        // One or two flushes, the last one covering line 3.
        ASSERT_TRUE(gesichert.wait(5000));
        while (gesichert.last().at(0).toLongLong() < 3)
            ASSERT_TRUE(gesichert.wait(5000));
        EXPECT_LE(gesichert.count(), 2);
        EXPECT_EQ(gesichert.last().at(0).toLongLong(), 3);
        EXPECT_TRUE(fehler.isEmpty());
    }
    {
        Journal_Sicherer s(d / "Daten/Journal.txt");  // no such folder
        QSignalSpy fehler(&s, &Journal_Sicherer::fehlgeschlagen);
        QSignalSpy gesichert(&s, &Journal_Sicherer::gesichert);
        s.sichern(1);
        ASSERT_TRUE(fehler.wait(5000));
        EXPECT_TRUE(fehler.first().at(0).toString().contains(QStringLiteral("Journal.txt")));
        EXPECT_TRUE(gesichert.isEmpty());
    }
}
