/*
 * Writes a CheckRecord to a JSON file and reads it back, and deals with a file that cannot be
 * read. encode builds the text by hand with one check or read per line, and reuses the compact
 * text of the leading checks that still match by time and key, kept in encodedChecks_. decode
 * parses with QJsonDocument and refuses the whole record on a wrong format, a check without lot or
 * valid time, or a read with an unknown outcome. load reads path_ and, on failure, renames the
 * file aside or, when that fails, moves path_ to a new name. save creates the folder and hands
 * encode's bytes to support::AtomicFile.
 */
#include "CheckStore.h"

#include "AtomicFile.h"
#include "R08Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
// decode accepts only this value under "formato", so a record with another number is taken as
// damaged and load puts it aside.
constexpr int kFormat = 1;
// A record of the largest day is a few megabytes; anything far larger is
// not one of ours.
constexpr qint64 kLargestRecord = 256LL * 1024 * 1024;

// encode writes these keys by hand and decode reads them with the same constants, so both stay in
// step.
const QString kFormatKey = QStringLiteral("formato");
const QString kTitleKey = QStringLiteral("conferencia");
const QString kRoomKey = QStringLiteral("camara");
const QString kChecksKey = QStringLiteral("conferidas");
const QString kReadsKey = QStringLiteral("leituras");

// encode leaves out any read whose outcome has no entry in kOutcomes, and decode refuses a record
// that holds a name not in it.
struct OutcomeName {
    CheckOutcome outcome;
    const char *name;
};
// Only what a record keeps; the rest is found again from the pages.
constexpr OutcomeName kOutcomes[] = {{CheckOutcome::NotOnMap, "nao-consta"},
                                     {CheckOutcome::OtherRoom, "outra-camara"},
                                     {CheckOutcome::Unrecognised, "nao-reconhecida"},
                                     {CheckOutcome::Waiting, "aguardando"}};

// In UTC ("2026-11-10T08:15:02.120Z"): the same on every machine and
// season, and cheap to write.
QString timeText(const QDateTime &at)
{
    // Converting to UTC first makes the text end in Z, so timeOf reads back the same instant
    // whatever the machine's time zone.
    return at.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeOf(const QJsonValue &value)
{
    // An empty or malformed text gives an invalid QDateTime, which decode treats as a damaged
    // record.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A text as JSON writes it, quotes included.
QByteArray quoted(const QString &text)
{
    // Wrapping the text in a one-element array lets QJsonDocument do the escaping: for a"b the
    // array is ["a\"b"], and dropping the first and last byte keeps "a\"b" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Checks and reads share these field names, so keyOf reads the key back from either kind of entry.
void putPiece(QJsonObject &o, const QString &room, const PieceKey &key, const QString &kind, const QString &id)
{
    o.insert(QStringLiteral("camara"), room);
    o.insert(QStringLiteral("lote"), key.lot);
    o.insert(QStringLiteral("seq"), key.sequence);
    o.insert(QStringLiteral("banda"), key.band);
    o.insert(QStringLiteral("habilitacao"), kind);
    o.insert(QStringLiteral("sisbov"), id);
}

// A missing field gives an empty string; decode refuses a check whose lot comes back empty.
PieceKey keyOf(const QJsonObject &o)
{
    return {o.value(QStringLiteral("lote")).toString(), o.value(QStringLiteral("seq")).toString(),
            o.value(QStringLiteral("banda")).toString()};
}
} // namespace

// path_ is fixed here, and only load changes it, when a damaged file cannot be renamed.
CheckStore::CheckStore(const QString &name)
    : name_(name), path_(QDir(folder()).filePath(name + QStringLiteral(".json")))
{}

QString CheckStore::folder()
{
    // All records share this folder: NAME.json, plus NAME.danificado-TIME.json or NAME-TIME.json
    // for damaged ones.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/conferencia");
}

QByteArray CheckStore::encode(const CheckRecord &record, const QString &title) const
{
    // One entry per line: a person can read it, and it stays small.
    QByteArray out;
    out += "{\n\"" + kFormatKey.toUtf8() + "\": " + QByteArray::number(kFormat) + ",\n\"" + kTitleKey.toUtf8()
           + "\": " + quoted(title) + ",\n\"" + kRoomKey.toUtf8() + "\": " + quoted(record.room) + ",\n\""
           + kChecksKey.toUtf8() + "\": [";
    // A record with fewer checks than the cache cannot extend it, so the cache is dropped and
    // every check is encoded again.
    if (encodedChecks_.size() > record.checks.size())
        encodedChecks_.clear();
    for (size_t i = 0; i < record.checks.size(); ++i) {
        const CheckedPiece &c = record.checks[i];
        // A check whose time or key differs from the cached one means the list changed from there
        // on, so the cache is cut at i. With 5 cached and 6 matching checks, only check 5 is
        // encoded now.
        if (i < encodedChecks_.size() && (encodedChecks_[i].at != c.at || !(encodedChecks_[i].key == c.key)))
            encodedChecks_.resize(i);
        // Cutting the cache at i or having run past its end both leave its size equal to i, so the
        // new text lands at index i and encodedChecks_[i] keeps matching record.checks[i].
        if (i == encodedChecks_.size()) {
            QJsonObject o;
            putPiece(o, c.room, c.key, c.kind, c.id);
            o.insert(QStringLiteral("hora"), timeText(c.at));
            o.insert(QStringLiteral("leitura"), c.read);
            encodedChecks_.push_back({c.at, c.key, compact(o)});
        }
        out += i == 0 ? "\n" : ",\n";
        out += encodedChecks_[i].text;
    }
    out += "\n],\n\"" + kReadsKey.toUtf8() + "\": [";
    bool first = true;
    for (const CheckRead &r : record.reads) {
        // Checked, AlreadyChecked, LeftMap and MovedRoom reads have no entry and are skipped.
        // first stays true until a read is written, so skipped leading reads leave no stray comma.
        const char *outcome = nullptr;
        for (const OutcomeName &n : kOutcomes)
            if (n.outcome == r.outcome)
                outcome = n.name;
        if (!outcome)
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("hora"), timeText(r.at));
        o.insert(QStringLiteral("leitura"), r.text);
        o.insert(QStringLiteral("resultado"), QString::fromLatin1(outcome));
        o.insert(QStringLiteral("conferindo"), r.checkingRoom);
        putPiece(o, r.room, r.key, r.kind, r.id);
        out += first ? "\n" : ",\n";
        out += compact(o);
        first = false;
    }
    out += "\n]\n}\n";
    return out;
}

bool CheckStore::decode(const QByteArray &bytes, CheckRecord &record)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Bytes that are not JSON, or JSON whose top is not an object, are no record.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject top = document.object();
    // Only the checks array is required; a missing reads value turns into an empty array below.
    if (top.value(kFormatKey).toInt() != kFormat || !top.value(kChecksKey).isArray())
        return false;
    CheckRecord out;
    out.room = top.value(kRoomKey).toString();
    for (const auto &v : top.value(kChecksKey).toArray()) {
        const QJsonObject o = v.toObject();
        CheckedPiece c;
        c.room = o.value(QStringLiteral("camara")).toString();
        c.key = keyOf(o);
        c.kind = o.value(QStringLiteral("habilitacao")).toString();
        c.id = o.value(QStringLiteral("sisbov")).toString();
        c.at = timeOf(o.value(QStringLiteral("hora")));
        c.read = o.value(QStringLiteral("leitura")).toString();
        // One bad check refuses the whole record. record is assigned only at the end, so the
        // caller's record stays untouched.
        if (c.key.lot.isEmpty() || !c.at.isValid())
            return false;
        out.checks.push_back(c);
    }
    for (const auto &v : top.value(kReadsKey).toArray()) {
        const QJsonObject o = v.toObject();
        CheckRead r;
        const QString outcome = o.value(QStringLiteral("resultado")).toString();
        bool known = false;
        for (const OutcomeName &n : kOutcomes) {
            if (outcome == QLatin1String(n.name)) {
                r.outcome = n.outcome;
                known = true;
            }
        }
        r.at = timeOf(o.value(QStringLiteral("hora")));
        // A read is kept only with a known outcome name and a valid time.
        if (!known || !r.at.isValid())
            return false;
        r.text = o.value(QStringLiteral("leitura")).toString();
        r.checkingRoom = o.value(QStringLiteral("conferindo")).toString();
        r.room = o.value(QStringLiteral("camara")).toString();
        r.key = keyOf(o);
        r.kind = o.value(QStringLiteral("habilitacao")).toString();
        r.id = o.value(QStringLiteral("sisbov")).toString();
        out.reads.push_back(r);
    }
    record = std::move(out);
    return true;
}

CheckStore::Loaded CheckStore::load()
{
    Loaded loaded;
    QFile file(path_);
    // No file yet is a new check: an empty record and no problem.
    if (!file.exists())
        return loaded;
    QByteArray bytes;
    bool read = false;
    // A file over kLargestRecord is not read at all; read stays false and it is handled as
    // damaged.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kLargestRecord) {
        bytes = file.readAll();
        read = file.error() == QFileDevice::NoError;
    }
    file.close();
    if (read && decode(bytes, loaded.record))
        return loaded;
    // Never written over: put aside, under a name that says what it is.
    const QString aside = QDir(folder()).filePath(
        QStringLiteral("%1.danificado-%2.json")
            .arg(name_, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // The damaged file now has a name of its own, so path_ stays as it was and the next save
    // starts a fresh record under the usual name.
    if (QFile::rename(path_, aside)) {
        loaded.problem = QStringLiteral("O registro da conferência em %1 não pôde ser lido (arquivo danificado) e foi "
                                        "guardado como %2. A conferência recomeça do zero.")
                             .arg(QDir::toNativeSeparators(path_), QDir::toNativeSeparators(aside));
        return loaded;
    }
    // The rename failed and the damaged file still sits at path_, so this store saves to a new
    // timestamped name from now on and never writes over it.
    const QString damaged = path_;
    path_ = QDir(folder()).filePath(
        QStringLiteral("%1-%2.json")
            .arg(name_, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    loaded.problem = QStringLiteral("O registro da conferência em %1 não pôde ser lido (arquivo danificado) e foi "
                                    "deixado como está. A conferência recomeça do zero em %2.")
                         .arg(QDir::toNativeSeparators(damaged), QDir::toNativeSeparators(path_));
    return loaded;
}

void CheckStore::save(const CheckRecord &record, const QString &title) const
{
    const QString where = QDir::toNativeSeparators(path_);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        throw R08Error(
            QStringLiteral("Não foi possível gravar a conferência em %1: a pasta não pôde ser criada.").arg(where));
    // Encoding happens before the file is touched. It updates the mutable encodedChecks_, which
    // lets save stay const.
    const QByteArray bytes = encode(record, title);
    try {
        // A short write or a failed flush throws, and that is how the callback tells AtomicFile
        // that the write failed.
        support::AtomicFile::write(path_, [&](const QString &part) {
            QFile file(part);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
                || !file.flush())
                throw R08Error(file.errorString());
            // Closing can still fail after flush, so the device's error is checked once more.
            file.close();
            if (file.error() != QFileDevice::NoError)
                throw R08Error(file.errorString());
        });
    } catch (const R08Error &e) {
        // The low-level message gets the file's path so the operator knows which record was not
        // saved.
        throw R08Error(QStringLiteral("Não foi possível gravar a conferência em %1: %2").arg(where, e.message()));
    }
}
