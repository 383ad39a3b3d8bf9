#pragma once
// The pieces a report lists, read off its pages as they arrive, for the
// preview's check ("Conferência"): each printed row of a list (one piece:
// its lot, sequence, band, kind and identification) with the part of the
// report it is listed in (the outline entry above it, a room) and where it
// is printed. Reads are looked up here, in the texts the pages show, never
// with a statement.
//
// A row is found by its cells' element names (CheckColumns): the lot cell
// starts a row, and the other named cells on the same line up to the next
// lot cell (a list in columns) belong to it. The same piece printed twice in
// one part (a part listed under two headings) is one piece in two places.
#include "PageModel.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

// Names of the page items that print a piece's cells.
struct CheckColumns {
    QString lot;
    QString sequence;
    QString band;
    QString kind; // what the piece qualifies for ("Habilitação")
    QString id;   // the identification a reader reads (SISBOV)
    // Items that only widen the mark over the printed row (the cells' boxes).
    QStringList extent;
    bool isEmpty() const { return lot.isEmpty(); }
};

// A piece's identity within a day: lot, sequence and band as printed
// (numbers without leading zeros, the band in capitals).
struct PieceKey {
    QString lot;
    QString sequence;
    QString band;
    QString text() const; // "12/345 A"
    friend bool operator==(const PieceKey &, const PieceKey &) = default;
};
size_t qHash(const PieceKey &key, size_t seed = 0);

struct PrintedPiece {
    struct Place {
        int page = 0;   // 0-based
        QRectF rectMm;  // the printed row
        QRectF cellsMm; // its named cells (lot to identification)
    };
    QString part; // the outline entry it is listed under ("" before any)
    PieceKey key;
    QString kind;
    QString id;
    std::vector<Place> places; // in page order
};

class PieceIndex {
public:
    void setColumns(const CheckColumns &columns) { columns_ = columns; }
    const CheckColumns &columns() const { return columns_; }

    // Reads the pages of model not read yet; outline holds the entries of
    // every page read (the part of a piece is the last entry that starts
    // above it). Returns the index of the first new piece.
    int indexNewPages(const reportengine::PageModel &model, const std::vector<reportengine::OutlineEntry> &outline);
    void clear();
    int indexedPages() const { return pages_; }

    const std::vector<PrintedPiece> &pieces() const { return pieces_; }
    const PrintedPiece &piece(int index) const { return pieces_[size_t(index)]; }
    // Pieces with this identification (digits only) / this lot and
    // sequence (any band), in page order.
    std::vector<int> withId(const QString &id) const { return byId_.value(id); }
    std::vector<int> withLotSequence(const QString &lot, const QString &sequence) const;
    // The piece of part with this key, or -1.
    int find(const QString &part, const PieceKey &key) const;
    // The pieces with this key, in any part.
    std::vector<int> withKey(const PieceKey &key) const { return byKey_.value(key); }
    // The parts that list pieces, in the order they come.
    const QStringList &parts() const { return parts_; }
    std::vector<int> piecesOf(const QString &part) const { return byPart_.value(part); }
    // The pieces printed on page (0-based), in the order they were read.
    const std::vector<int> &piecesOnPage(int page) const;

    // Numbers as the index keeps them: digits only, no leading zeros.
    static QString number(const QString &text);
    // An identification as the index keeps it: digits only.
    static QString digits(const QString &text);

private:
    void addRow(int page, const QString &part, const QString *cells, const QRectF &rect, const QRectF &named);

    CheckColumns columns_;
    int pages_ = 0;
    std::vector<PrintedPiece> pieces_;
    QHash<QString, std::vector<int>> byId_;
    QHash<PieceKey, std::vector<int>> byKey_;
    QHash<QString, std::vector<int>> byPart_;
    QStringList parts_;
    std::vector<std::vector<int>> byPage_;
};
