/*
 * Drives a Python child process over its stdin and stdout, where a command is one line and so is
 * its answer. A test asks pymodbus_da() first, takes a port from freier_port() and builds a
 * Modulserver on it. stoppen() and starten() can follow each other, and the port stays the same.
 */
#pragma once
// The pymodbus server that plays the gate's I/O module in the tests
// (einaus_modul.py): started on a port, asked on its stdin, stopped.
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <string>

namespace {

const char* kPython = "/usr/bin/python3";

// A trial import decides: a crash, an error code or 10 s without an end count as absent.
bool pymodbus_da()
{
    QProcess p;
    p.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import pymodbus")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Port 0 lets the system choose. The socket closes on return, which frees the port for the server.
quint16 freier_port()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class Modulserver {
public:
    explicit Modulserver(quint16 port) : port_(port) { starten(); }
    ~Modulserver() { stoppen(); }
    void starten()
    {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QString::fromLatin1(kPython),
                 {QStringLiteral(WAAGE_TESTDATEN "/einaus_modul.py"), QString::number(port_)});
        EXPECT_TRUE(zeile(15000) == "bereit");
    }
    void stoppen()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    std::string befehl(const std::string& b)
    {
        p_.write((b + "\n").c_str());
        return zeile(5000);
    }
    std::string spulen() { return befehl("co"); }

private:
    std::string zeile(int ms)
    {
        QDeadlineTimer frist(ms);
        while (!p_.canReadLine() && !frist.hasExpired())
            p_.waitForReadyRead(100);
        return p_.readLine().trimmed().toStdString();
    }
    quint16 port_;
    QProcess p_;
};

} // namespace
