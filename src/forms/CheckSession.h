#pragma once
// A check of the pieces hanging in a room against the map ("Conferência"):
// what was read (a barcode reader's SISBOV, or "lote/seq" typed), what each
// read found on the pages (PieceIndex), which pieces are checked, and the
// progress of each room. No widget and no file: the panel shows it, the
// store keeps it (CheckRecord), the spreadsheet lists it.
//
// A read finds the pieces with that SISBOV (both halves of a carcass carry
// it: the first half not checked yet is taken) or that lot and sequence (a
// band may follow: "12/345/B"). A piece is checked once; a read of a piece
// of another room than the one being checked is listed, not counted. A read
// that finds nothing while pages are still coming waits for them and is
// looked up again as each page arrives; when the last one is in, what is
// still not found is "not on the map".
//
// Checks are kept by room and piece (PieceKey), so they outlive the pages:
// a new generation of the same run, or the run opened again, marks them
// again, and says which checked pieces are no longer where they were checked.
#include "CheckPieces.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <vector>

enum class CheckOutcome {
    Checked,        // found and checked now
    AlreadyChecked, // found, checked before: nothing counted twice
    NotOnMap,       // no such piece on the map
    OtherRoom,      // on the map, in another room than the one being checked
    Unrecognised,   // neither a SISBOV nor lot/sequence
    Waiting,        // not on the pages made so far: waits for the rest
    LeftMap,        // checked earlier, no longer on the map
    MovedRoom,      // checked earlier in one room, now listed in another
};

// A piece as checked: where it was listed then, and when it was read.
struct CheckedPiece {
    QString room;
    PieceKey key;
    QString kind;
    QString id;
    QDateTime at; // in UTC, as every time of a check
    QString read; // what was read
};

// One read (or, for LeftMap and MovedRoom, one earlier check) and what it
// found.
struct CheckRead {
    QDateTime at;
    QString text; // as read (trimmed)
    CheckOutcome outcome = CheckOutcome::Waiting;
    QString checkingRoom; // the room chosen when it was read ("" all)
    int piece = -1;       // the piece found (PieceIndex), -1 for none
    QString room;         // where the piece is listed
    PieceKey key;
    QString kind;
    QString id;
    QString earlierRoom; // MovedRoom: where it was checked
    QDateTime checkedAt; // AlreadyChecked, LeftMap, MovedRoom: when it was checked
    // What the panel says about it, in one line.
    QString message() const;
    // Is it a problem to list (not found, another room, left the map...)?
    bool isProblem() const;
};

// What lasts of a check: the pieces checked, and the reads that found no
// piece of the room checked (including those still waiting for pages).
struct CheckRecord {
    QString room; // the room being checked ("" all)
    std::vector<CheckedPiece> checks;
    std::vector<CheckRead> reads;
    bool isEmpty() const { return checks.empty() && reads.empty(); }
};

class CheckSession {
public:
    void setColumns(const CheckColumns &columns) { index_.setColumns(columns); }
    const PieceIndex &index() const { return index_; }

    // Takes up a check made earlier (before any page is read).
    void restore(const CheckRecord &record);
    CheckRecord record() const;

    // The room being checked (a part of the report; "" for all).
    void setRoom(const QString &room) { room_ = room; }
    const QString &room() const { return room_; }

    // One read at time at. Returns its entry in reads().
    int read(const QString &text, const QDateTime &at);
    const std::vector<CheckRead> &reads() const { return reads_; }

    // Pages: new ones (more to come or not), all of them in, dropped.
    // Return the entries of reads() that changed (a waiting read found, or
    // earlier checks that left the map).
    std::vector<int> pagesAdded(const reportengine::PageModel &model,
                                const std::vector<reportengine::OutlineEntry> &outline, bool moreComing);
    std::vector<int> pagesEnded(bool complete);
    void pagesReset();

    bool isChecked(int piece) const { return checkOfPiece(piece) >= 0; }
    // The check of a piece (nullptr when it is not checked).
    const CheckedPiece *checkOf(int piece) const;
    int checkedIn(const QString &part) const { return checkedPerPart_.value(part); }
    int totalIn(const QString &part) const { return int(index_.piecesOf(part).size()); }
    std::vector<int> missingIn(const QString &part) const;
    int checkedCount() const;
    // The checks whose piece is on the pages read (the others are kept, but
    // belong to no piece shown).
    std::vector<const CheckedPiece *> checksOnMap() const;
    // Has anything changed that the store has not been given yet?
    bool isDirty() const { return dirty_; }
    void setClean() { dirty_ = false; }

private:
    struct Query {
        enum class Kind { Id, LotSequence, Invalid } kind = Kind::Invalid;
        QString id, lot, sequence, band;
    };
    static Query parse(const QString &text);
    // Looks read up again; false while it must wait for more pages.
    bool resolve(CheckRead &read);
    void check(int piece, CheckRead &read);
    int checkOfPiece(int piece) const;
    void markNewPieces(int first);
    static QString checkKey(const QString &room, const PieceKey &key);

    PieceIndex index_;
    QString room_;
    std::vector<CheckedPiece> checks_;
    QHash<QString, int> checkByKey_; // room + piece -> checks_
    std::vector<int> pieceCheck_;    // piece -> checks_ (-1: not checked)
    QHash<QString, int> checkedPerPart_;
    std::vector<CheckRead> reads_;
    bool moreComing_ = true;
    bool dirty_ = false;
    bool leftMapReported_ = false;
};
