/*
 * Fetches single JPEG pictures on a network thread that the adapter owns. A request is queued to
 * that thread, where one object per request gathers the body under a size bound and a timer.
 * Success, failure and time-out all meet in `ende`, which lets the first of them report and
 * ignores the rest. The result is then queued back to the thread that made the adapter, and is
 * dropped if the adapter has gone.
 */
#include "platform/kamera_http.h"

#include <QAuthenticator>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

using Melden = std::function<void(std::string, std::string)>;

// One request on the camera's thread; deletes itself when done.
class Abruf : public QObject {
public:
    // Has to run on the thread of `netz`, because parent and child objects must share a thread and
    // the timer fires in the event loop of its own; `holen` sees to that by queueing the
    // construction.
    Abruf(QNetworkAccessManager& netz, const Kamera_Auftrag& a, Melden melden)
        : auftrag_(a), melden_(std::move(melden))
    {
        // Goes with the manager when the camera's thread ends.
        setParent(&netz);
        QNetworkRequest anfrage{QUrl(QString::fromStdString(a.url))};
        anfrage.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        anfrage.setMaximumRedirectsAllowed(3);
        antwort_ = netz.get(anfrage);
        // The reply's parent is also how the authentication handler finds the request it belongs
        // to.
        antwort_->setParent(this);
        // Qt holds back further data once this buffer is full, so a large body arrives in pieces
        // and `lesen` can stop it at the bound.
        antwort_->setReadBufferSize(64 * 1024);
        connect(antwort_, &QNetworkReply::metaDataChanged, this, [this] {
            // An announced length ends the request before the body is read; an absent or
            // understated one is still caught in `lesen`.
            const QVariant laenge = antwort_->header(QNetworkRequest::ContentLengthHeader);
            if (laenge.isValid() && laenge.toULongLong() > auftrag_.grenze)
                zu_gross();
        });
        connect(antwort_, &QNetworkReply::readyRead, this, [this] { lesen(); });
        connect(antwort_, &QNetworkReply::finished, this, [this] { beendet(); });
        // Over the whole request: a camera that trickles counts as hanging.
        uhr_.setSingleShot(true);
        connect(&uhr_, &QTimer::timeout, this,
                [this] { ende(QStringLiteral("keine Antwort in %1 s").arg(auftrag_.zeitlimit_ms / 1000.0).toStdString()); });
        uhr_.start(auftrag_.zeitlimit_ms);
    }

    QNetworkReply* antwort() const { return antwort_; }
    const Kamera_Auftrag& auftrag() const { return auftrag_; }
    bool angemeldet = false;

private:
    void lesen()
    {
        if (fertig_)
            return;
        const QByteArray neu = antwort_->readAll();
        // Checked before appending, so `daten_` never grows past the bound; a picture of exactly
        // `grenze` bytes still passes.
        if (static_cast<std::size_t>(daten_.size()) + static_cast<std::size_t>(neu.size()) > auftrag_.grenze) {
            zu_gross();
            return;
        }
        daten_ += neu;
    }

    void zu_gross() { ende(QStringLiteral("Bild größer als %1 MB").arg(auftrag_.grenze / (1024 * 1024)).toStdString()); }

    void beendet()
    {
        if (fertig_)
            return;
        // Bytes may still be buffered when the reply finishes. Taking them can itself break the
        // size bound and end the request, hence the second look at `fertig_`.
        lesen();
        if (fertig_)
            return;
        if (antwort_->error() != QNetworkReply::NoError) {
            // The status is 0 when no HTTP answer came: a 404 gives "HTTP 404", a refused
            // connection gets its text from `fehlertext`.
            const int status = antwort_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 401 || status == 403)
                ende("Anmeldung abgelehnt");
            else
                ende(status != 0 ? QStringLiteral("HTTP %1").arg(status).toStdString() : fehlertext());
            return;
        }
        if (daten_.size() < 4 || static_cast<unsigned char>(daten_[0]) != 0xFF
            || static_cast<unsigned char>(daten_[1]) != 0xD8) {
            ende("Antwort ist kein JPEG");
            return;
        }
        ende({});
    }

    std::string fehlertext() const
    {
        switch (antwort_->error()) {
        case QNetworkReply::ConnectionRefusedError:
            return "Verbindung abgelehnt";
        case QNetworkReply::HostNotFoundError:
            return "Rechner nicht gefunden";
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            return "keine Antwort";
        case QNetworkReply::SslHandshakeFailedError:
            return "TLS-Fehler";
        case QNetworkReply::AuthenticationRequiredError:
            return "Anmeldung abgelehnt";
        default:
            // Qt's text names the URL; it is left out here.
            return "Netzfehler " + std::to_string(static_cast<int>(antwort_->error()));
        }
    }

    void ende(const std::string& fehler)
    {
        if (fertig_)
            return;
        // Set before `abort`, which can emit `finished` at once and so lead back here through
        // `beendet`.
        fertig_ = true;
        uhr_.stop();
        if (fehler.empty())
            melden_(std::string(daten_.constData(), static_cast<std::size_t>(daten_.size())), {});
        else
            melden_({}, fehler);
        daten_.clear();
        antwort_->abort();
        // Deletion waits for the event loop, because this runs inside a signal of the reply or the
        // timer, both of which belong to this object.
        deleteLater();
    }

    Kamera_Auftrag auftrag_;
    Melden melden_;
    QNetworkReply* antwort_ = nullptr;
    QByteArray daten_;
    QTimer uhr_;
    bool fertig_ = false;
};

class Http_Kamera final : public Kamera {
public:
    Http_Kamera()
    {
        faden_.setObjectName(QStringLiteral("Kamera"));
        // Made without a parent, as Qt refuses to move an object that has one to another thread.
        netz_ = new QNetworkAccessManager;
        netz_->moveToThread(&faden_);
        QObject::connect(&faden_, &QThread::finished, netz_, &QObject::deleteLater);
        // The credentials go to the camera only when it asks, and only once.
        QObject::connect(netz_, &QNetworkAccessManager::authenticationRequired, netz_,
                         [](QNetworkReply* antwort, QAuthenticator* anmeldung) {
                             auto* a = dynamic_cast<Abruf*>(antwort->parent());
                             // Leaving the authenticator empty lets the request fail with 401,
                             // reported as "Anmeldung abgelehnt"; without the flag, refused
                             // credentials would be offered again.
                             if (!a || a->angemeldet || a->auftrag().benutzer.empty())
                                 return;
                             a->angemeldet = true;
                             anmeldung->setUser(QString::fromStdString(a->auftrag().benutzer));
                             anmeldung->setPassword(QString::fromStdString(a->auftrag().passwort));
                         });
        faden_.start();
    }

    ~Http_Kamera() override
    {
        faden_.quit();
        // The context may only go once the thread has stopped, since its lambdas still test and
        // use it. Requests cut off here never call `fertig`.
        faden_.wait();
        delete kontext_;
    }

    void holen(const Kamera_Auftrag& a, std::function<void(const std::string&, const std::string&)> fertig) override
    {
        QPointer<QObject> zurueck = kontext_;
        Melden melden = [zurueck, fertig](std::string jpeg, std::string fehler) {
            if (zurueck)
                QMetaObject::invokeMethod(
                    zurueck.data(),
                    [fertig, jpeg = std::move(jpeg), fehler = std::move(fehler)] { fertig(jpeg, fehler); },
                    Qt::QueuedConnection);
        };
        QNetworkAccessManager* netz = netz_;
        // `netz_` as the context makes the lambda run on the camera's thread; the new object
        // belongs to the manager from its constructor on.
        QMetaObject::invokeMethod(netz_, [netz, a, melden] { new Abruf(*netz, a, melden); }, Qt::QueuedConnection);
    }

private:
    QThread faden_;
    QNetworkAccessManager* netz_ = nullptr;
    QObject* kontext_ = new QObject;
};

} // namespace

std::unique_ptr<Kamera> Kamera_Http()
{
    return std::make_unique<Http_Kamera>();
}
