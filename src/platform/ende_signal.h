#pragma once
// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C, a closed terminal) end the
// program the way its own "Programm beenden" does: the event loop returns,
// so the end is journalled and every file is closed in order.
class QObject;

// Installs the handlers; call once, after the application object exists.
void Ende_bei_Signal(QObject* eltern);
