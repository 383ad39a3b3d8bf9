#pragma once
// Keeps a check in progress (CheckRecord) on disk, one file per run (the
// report's side names it: line and slaughter date), under the user's data
// folder (QStandardPaths::AppDataLocation, "conferencia/NAME.json"), so that
// closing and opening the preview of the same run again takes it up.
//
// The record is the operator's work: every save replaces the file whole or
// not at all (support::AtomicFile), so a full disk or a crash leaves
// the last good record; a file that cannot be read (damaged, not a record)
// is never written over: it is put aside under a name of its own, and the
// operator is told where.
#include "CheckSession.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CheckStore {
public:
    // The record named name (a file name without folder and extension).
    explicit CheckStore(const QString &name);

    // Where checks are kept.
    static QString folder();
    QString path() const { return path_; }

    struct Loaded {
        CheckRecord record;
        QString problem; // for the operator: the file could not be read ("" when fine)
    };
    // The record on disk (empty when there is none). A file that cannot be
    // read is renamed aside (when even that fails, later saves go to a new
    // name), and problem says so.
    Loaded load();

    // Writes the record, whole or not at all; title says what it is a
    // check of. Throws R08Error with a message for the
    // operator (the disk full, the folder not writable...).
    void save(const CheckRecord &record, const QString &title) const;

    // The record as its file holds it, and back. Checks are only ever
    // added to a record, so each one's text is made once and kept: a save
    // costs about the copy of the file's bytes, also for a day checked whole.
    QByteArray encode(const CheckRecord &record, const QString &title) const;
    // False when bytes are no record.
    static bool decode(const QByteArray &bytes, CheckRecord &record);

private:
    QString name_;
    QString path_;
    struct Encoded {
        QDateTime at;
        PieceKey key;
        QByteArray text;
    };
    mutable std::vector<Encoded> encodedChecks_; // the text of record.checks[i]
};
