#include "QtFootprint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaType>
#include <QPointer>
#include <QScopeGuard>
#include <QTranslator>
#include <QVector>
#include <dlfcn.h>
#include <link.h>
#include <optional>

namespace {
// Made on first use: the load routine that fills it may run before this
// file's globals are constructed.
struct Kept {
    std::optional<QLocale> localeAtLoad;
    QVector<QPointer<QTranslator>> translators;
};
Kept &kept()
{
    static Kept k;
    return k;
}

// The address range the library is mapped at.
struct Range {
    quintptr begin = 0;
    quintptr end = 0;
    bool contains(const void *p) const { return quintptr(p) >= begin && quintptr(p) < end; }
};

Range libraryRange()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&libraryRange), &info) || !info.dli_fbase)
        return {};
    struct Search {
        quintptr inside;
        Range range;
    } search{quintptr(info.dli_fbase), {}};
    dl_iterate_phdr(
        [](dl_phdr_info *object, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            quintptr low = ~quintptr(0), high = 0;
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = object->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                low = qMin(low, quintptr(object->dlpi_addr + segment.p_vaddr));
                high = qMax(high, quintptr(object->dlpi_addr + segment.p_vaddr + segment.p_memsz));
            }
            if (s->inside < low || s->inside >= high)
                return 0;
            s->range = {low, high};
            return 1;
        },
        &search);
    return search.range;
}

QtMessageHandler handlerDuringScan = nullptr;

// Looking up an id that is not in use makes Qt warn; the scan below does so
// on purpose, so that one warning is kept from the host.
void quietAboutFreeIds(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("Trying to construct an instance of an invalid type")))
        handlerDuringScan(type, context, message);
}

void unregisterOwnMetaTypes(const Range &range)
{
    handlerDuringScan = qInstallMessageHandler(quietAboutFreeIds);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(handlerDuringScan); });
    // Custom types are numbered after User; a type unregistered earlier
    // (by an earlier load of this library) leaves a gap until it is reused.
    constexpr int GapsToEnd = 256;
    for (int id = QMetaType::User + 1, gaps = 0; gaps < GapsToEnd; ++id) {
        const QMetaType type(id);
        if (!type.isValid()) {
            ++gaps;
            continue;
        }
        gaps = 0;
        if (range.contains(type.iface()))
            QMetaType::unregisterMetaType(type);
    }
}

void removeOwnMessageHandler(const Range &range)
{
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    if (current && !range.contains(reinterpret_cast<const void *>(current)))
        qInstallMessageHandler(current);
}
} // namespace

void QtFootprint::remember()
{
    if (!kept().localeAtLoad)
        kept().localeAtLoad = QLocale();
}

void QtFootprint::installTranslator(QTranslator *translator)
{
    kept().translators.append(translator);
    QCoreApplication::installTranslator(translator);
}

void QtFootprint::release(QObject *owner)
{
    Kept &k = kept();
    if (owner)
        for (QTranslator *t : owner->findChildren<QTranslator *>())
            k.translators.append(t);
    for (const QPointer<QTranslator> &t : std::as_const(k.translators)) {
        if (!t)
            continue;
        QCoreApplication::removeTranslator(t);
        delete t.data();
    }
    k.translators.clear();
    if (k.localeAtLoad && QLocale() != *k.localeAtLoad)
        QLocale::setDefault(*k.localeAtLoad);
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Range range = libraryRange();
    if (range.end) {
        unregisterOwnMetaTypes(range);
        removeOwnMessageHandler(range);
    }
}
