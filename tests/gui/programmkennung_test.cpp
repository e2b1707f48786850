// The program's identification follows its files byte for byte.
#include "gui/programmkennung.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Programmkennung, ChangesWhenTheExecutableChangesAndOnlyThen)
{
    QTemporaryDir dir;
    const QString programm = dir.filePath(QStringLiteral("fahrzeugwaage"));
    const QString modul = dir.filePath(QStringLiteral("waage-geraete.so"));
    // A real executable, this test's own, as the program file.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), programm));
    {
        QFile m(modul);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("modul");
    }
    // The identification carries a 64-character hash and the bare file names without their
    // directory, in the order the paths were passed.
    const Programmkennung vorher = Programmkennung_bilden(QStringLiteral("1.2.0"), {programm, modul});
    EXPECT_EQ(vorher.sha256.size(), 64u) << vorher.sha256;
    EXPECT_EQ(vorher.dateien, (std::vector<std::string>{"fahrzeugwaage", "waage-geraete.so"}));
    // Repeated on untouched files it must give the same hash, otherwise the differences below
    // would prove nothing.
    EXPECT_EQ(Programmkennung_bilden(QStringLiteral("1.2.0"), {programm, modul}).sha256, vorher.sha256);

    {
        QFile p(programm);
        ASSERT_TRUE(p.open(QIODevice::ReadWrite));
        // getChar moves the position one byte on, so the second seek returns to the byte just
        // read. Flipping its lowest bit always gives another value and leaves the file size as it
        // was.
        p.seek(p.size() / 2);
        char c = 0;
        p.getChar(&c);
        p.seek(p.size() / 2);
        p.putChar(static_cast<char>(c ^ 1)); // one bit
    }
    const Programmkennung nachher = Programmkennung_bilden(QStringLiteral("1.2.0"), {programm, modul});
    EXPECT_NE(nachher.sha256, vorher.sha256);
    EXPECT_NE(nachher.text(), vorher.text());
    // Without the module the identification differs too: it covers both.
    EXPECT_NE(Programmkennung_bilden(QStringLiteral("1.2.0"), {programm}).sha256, nachher.sha256);
    // rfind from position 0 can match only at the start, so 0 means the field begins with the
    // error text that takes the place of a hash.
    EXPECT_EQ(Programmkennung_bilden(QStringLiteral("1.2.0"), {dir.filePath(QStringLiteral("fehlt"))}).sha256.rfind(
                  "nicht lesbar: ", 0),
              0u);
}

} // namespace
