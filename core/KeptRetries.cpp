// The retries of the kept lines: about each second, while lines or records wait.
#include "core/KeptLines.h"
#include "core/KeptStore.h"

#include <QCoreApplication>
#include <exception>

namespace KeptLines::Inner {
void StartRetries(Store& store) {
    if (!store.retries && QCoreApplication::instance()) {
        store.retries = new QTimer(QCoreApplication::instance());
        store.retries->setInterval(kRetryMs);
        QObject::connect(store.retries, &QTimer::timeout, [] { RetryNow(); });
    }
    if (store.retries && !store.retries->isActive()) store.retries->start();
}

} // namespace KeptLines::Inner

namespace KeptLines {

using namespace Inner;

void RetryNow() {
    try {
        Store& store = Kept();
        SendAll(store, true);
        RetryJournal();
        if (store.files.empty() && store.retries && Journaling(true)) store.retries->stop();
    } catch (const std::exception&) {
        // Out of memory: the next retry tries again.
    }
}

} // namespace KeptLines
