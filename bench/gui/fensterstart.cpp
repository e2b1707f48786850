// For bench/e2e/fenster_zeit.sh: a generic Qt plugin that any Qt program loads
// with QT_PLUGIN_PATH naming its folder and QT_QPA_GENERIC_PLUGINS=fensterstart.
// It ends the event loop as soon as the first window has been exposed (and so
// painted), so the program and its bare yardstick are timed the same way and
// neither needs a hook of its own.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {

class Fensterstart_Wache : public QObject {
public:
    Fensterstart_Wache() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* objekt, QEvent* ereignis) override
    {
        if (!gesehen_ && ereignis->type() == QEvent::Expose) {
            const auto* w = qobject_cast<QWindow*>(objekt);
            if (w && w->isTopLevel()) {
                gesehen_ = true;
                // After this event's painting. exit(), not quit(): quit() first
                // closes the windows, and a window may ask whether to close.
                QTimer::singleShot(0, this, &Fensterstart_Wache::beenden);
            }
        }
        return false;
    }

private:
    void beenden()
    {
        // An exit before exec() would be lost.
        if (QThread::currentThread()->loopLevel() == 0) {
            QTimer::singleShot(0, this, &Fensterstart_Wache::beenden);
            return;
        }
        QCoreApplication::exit(0);
    }
    bool gesehen_ = false;
};

} // namespace

class Fensterstart_Plugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "fensterstart.json")
public:
    QObject* create(const QString& name, const QString&) override
    {
        return name.compare(QLatin1String("fensterstart"), Qt::CaseInsensitive) == 0 ? new Fensterstart_Wache : nullptr;
    }
};

#include "fensterstart.moc"
