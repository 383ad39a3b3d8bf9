/*
 * Runs a check session over a PieceIndex that grows as pages arrive. read() parses each typed or
 * scanned text, and resolve() matches it against the indexed pieces. A match either records a
 * check (checks_, one per room and key) or gets an outcome explaining why it could not be checked.
 * Reads that cannot be decided while more pages are coming stay Waiting, and are tried again on
 * each pagesAdded and at pagesEnded. pieceCheck_ links each indexed piece to its check. This link
 * is rebuilt by markNewPieces as pages arrive, which is how checks restored from a record, or kept
 * across pagesReset, attach to the pieces of a new index.
 */
#include "CheckSession.h"

#include <QRegularExpression>
#include <algorithm>

using reportengine::OutlineEntry;
using reportengine::PageModel;

namespace {
QString pieceText(const CheckRead &r)
{
    // Gives for example "Lote 12, Seq. 345, Banda A, Habilitação X"; the band and kind appear only
    // when known.
    QStringList parts{QStringLiteral("Lote %1").arg(r.key.lot), QStringLiteral("Seq. %1").arg(r.key.sequence)};
    if (!r.key.band.isEmpty())
        parts << QStringLiteral("Banda %1").arg(r.key.band);
    if (!r.kind.isEmpty())
        parts << QStringLiteral("Habilitação %1").arg(r.kind);
    return parts.join(QStringLiteral(", "));
}

QString timeText(const QDateTime &at)
{
    return at.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
} // namespace

QString CheckRead::message() const
{
    switch (outcome) {
    case CheckOutcome::Checked:
        return QStringLiteral("Conferida: Câmara %1 - %2").arg(room, pieceText(*this));
    case CheckOutcome::AlreadyChecked:
        return QStringLiteral("Já conferida em %1: Câmara %2 - %3").arg(timeText(checkedAt), room, pieceText(*this));
    case CheckOutcome::NotOnMap:
        return QStringLiteral("Não consta no mapeamento: %1").arg(text);
    case CheckOutcome::OtherRoom:
        return QStringLiteral("Em outra câmara: %1 (%2: %3)").arg(room, text, pieceText(*this));
    case CheckOutcome::Unrecognised:
        return QStringLiteral("Leitura não reconhecida: \"%1\" (leia o SISBOV ou digite lote/seq, por exemplo 12/345)")
            .arg(text);
    case CheckOutcome::Waiting:
        return QStringLiteral("Aguardando as páginas: %1").arg(text);
    case CheckOutcome::LeftMap:
        return QStringLiteral("Não consta mais no mapeamento: %1 (conferida em %2 na câmara %3)")
            .arg(key.text(), timeText(checkedAt), earlierRoom);
    case CheckOutcome::MovedRoom:
        return QStringLiteral("Mudou de câmara: %1, conferida em %2 na câmara %3, agora na câmara %4")
            .arg(key.text(), timeText(checkedAt), earlierRoom, room);
    }
    // Reached only for an outcome value the switch does not list; the raw read text is shown then.
    return text;
}

bool CheckRead::isProblem() const
{
    // Waiting is not a problem yet, since the read may still resolve once more pages arrive.
    return outcome != CheckOutcome::Checked && outcome != CheckOutcome::AlreadyChecked
           && outcome != CheckOutcome::Waiting;
}

QString CheckSession::checkKey(const QString &room, const PieceKey &key)
{
    // Room and key are joined with a separator character, so two checks share a key only when
    // room, lot, sequence and band all match.
    return room + QChar(u'\u001f') + key.lot + QLatin1Char('/') + key.sequence + QLatin1Char('/') + key.band;
}

CheckSession::Query CheckSession::parse(const QString &text)
{
    // "12/345", "12/345/B", "12 / 345 B"; a SISBOV, blanks, dots or dashes
    // between its digits allowed, a band after it.
    static const QRegularExpression lotSequence(QStringLiteral("^(\\d+)\\s*/\\s*(\\d+)(?:\\s*[/ ]?\\s*(AB|A|B))?$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression id(QStringLiteral("^(\\d(?:[\\d .-]*\\d)?)(?:\\s*/?\\s*(AB|A|B))?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    Query q;
    const QString t = text.trimmed();
    // The lot/sequence form is tried first. "12 / 345 b" gives lot "12", sequence "345" and band
    // "B". "12.34-56/B" fails this pattern and is read as an identification "123456" with band
    // "B". Text matching neither pattern leaves q as constructed.
    if (const auto m = lotSequence.match(t); m.hasMatch()) {
        q.kind = Query::Kind::LotSequence;
        q.lot = PieceIndex::number(m.captured(1));
        q.sequence = PieceIndex::number(m.captured(2));
        q.band = m.captured(3).toUpper();
    } else if (const auto m = id.match(t); m.hasMatch()) {
        q.kind = Query::Kind::Id;
        q.id = PieceIndex::digits(m.captured(1));
        q.band = m.captured(2).toUpper();
    }
    return q;
}

void CheckSession::restore(const CheckRecord &record)
{
    room_ = record.room;
    for (const CheckedPiece &c : record.checks) {
        const QString key = checkKey(c.room, c.key);
        // When the record holds the same room and key twice, the first one is kept.
        if (checkByKey_.contains(key))
            continue;
        checkByKey_.insert(key, int(checks_.size()));
        checks_.push_back(c);
    }
    for (CheckRead r : record.reads) {
        // Piece indexes belong to the index the record was written from, so restored reads start
        // unlinked. Restored checks get linked again by markNewPieces.
        r.piece = -1;
        reads_.push_back(r);
    }
}

CheckRecord CheckSession::record() const
{
    CheckRecord record;
    record.room = room_;
    record.checks = checks_;
    // Checked and AlreadyChecked reads are not stored, since checks_ carries them. LeftMap and
    // MovedRoom reads are not stored either, since pagesEnded makes them again.
    for (const CheckRead &r : reads_)
        if (r.outcome == CheckOutcome::NotOnMap || r.outcome == CheckOutcome::OtherRoom
            || r.outcome == CheckOutcome::Unrecognised || r.outcome == CheckOutcome::Waiting)
            record.reads.push_back(r);
    return record;
}

int CheckSession::checkOfPiece(int piece) const
{
    return piece >= 0 && size_t(piece) < pieceCheck_.size() ? pieceCheck_[size_t(piece)] : -1;
}

const CheckedPiece *CheckSession::checkOf(int piece) const
{
    const int c = checkOfPiece(piece);
    return c >= 0 ? &checks_[size_t(c)] : nullptr;
}

int CheckSession::checkedCount() const
{
    int n = 0;
    // Counts the pieces of the current map that have a check; checks that match no indexed piece
    // are not counted.
    for (const int c : pieceCheck_)
        n += c >= 0 ? 1 : 0;
    return n;
}

std::vector<int> CheckSession::missingIn(const QString &part) const
{
    std::vector<int> missing;
    for (const int piece : index_.piecesOf(part))
        if (!isChecked(piece))
            missing.push_back(piece);
    return missing;
}

std::vector<const CheckedPiece *> CheckSession::checksOnMap() const
{
    std::vector<const CheckedPiece *> on;
    for (const int c : pieceCheck_)
        if (c >= 0)
            on.push_back(&checks_[size_t(c)]);
    // Sorted by the time of each check, oldest first.
    std::sort(on.begin(), on.end(), [](const CheckedPiece *a, const CheckedPiece *b) { return a->at < b->at; });
    return on;
}

int CheckSession::read(const QString &text, const QDateTime &at)
{
    CheckRead r;
    r.at = at;
    r.text = text.trimmed();
    r.checkingRoom = room_;
    // An unparsable text is final at once. A resolve that cannot decide yet leaves the read
    // Waiting, and it is tried again as pages arrive.
    if (parse(r.text).kind == Query::Kind::Invalid)
        r.outcome = CheckOutcome::Unrecognised;
    else if (!resolve(r))
        r.outcome = CheckOutcome::Waiting;
    reads_.push_back(r);
    dirty_ = true;
    return int(reads_.size()) - 1;
}

bool CheckSession::resolve(CheckRead &r)
{
    const Query q = parse(r.text);
    std::vector<int> found = q.kind == Query::Kind::Id ? index_.withId(q.id)
                                                       : index_.withLotSequence(q.lot, q.sequence);
    // A band in the read keeps only the pieces with that band; with no band, every half of the lot
    // and sequence stays.
    if (!q.band.isEmpty())
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](int piece) { return index_.piece(piece).key.band != q.band; }),
                    found.end());
    const auto describe = [&](int piece) {
        const PrintedPiece &p = index_.piece(piece);
        r.piece = piece;
        r.room = p.part;
        r.key = p.key;
        r.kind = p.kind;
        r.id = p.id;
    };
    if (found.empty()) {
        // While pages are still coming, the piece may be on a later page, so the read waits
        // instead of being reported as missing.
        if (moreComing_)
            return false;
        r.outcome = CheckOutcome::NotOnMap;
        return true;
    }
    std::vector<int> inRoom;
    // With no room chosen, every match counts as in the room.
    for (const int piece : found)
        if (r.checkingRoom.isEmpty() || index_.piece(piece).part == r.checkingRoom)
            inRoom.push_back(piece);
    if (inRoom.empty()) {
        // None of the matches is in the chosen room, so the first one by index order is reported
        // as being elsewhere.
        describe(found.front());
        r.outcome = CheckOutcome::OtherRoom;
        return true;
    }
    // The first unchecked match wins. Reading "12/345" twice for a lot printed with bands A and B
    // checks A first, then B.
    for (const int piece : inRoom) {
        if (!isChecked(piece)) {
            describe(piece);
            check(piece, r);
            r.outcome = CheckOutcome::Checked;
            return true;
        }
    }
    // Every half found is checked; the other one may be on a page to come.
    if (moreComing_)
        return false;
    describe(inRoom.front());
    r.checkedAt = checkOf(inRoom.front())->at;
    r.outcome = CheckOutcome::AlreadyChecked;
    return true;
}

void CheckSession::check(int piece, CheckRead &r)
{
    const PrintedPiece &p = index_.piece(piece);
    const QString key = checkKey(p.part, p.key);
    // A check already kept for this room and key is reused, so checks_ holds at most one entry per
    // room and key.
    int c = checkByKey_.value(key, -1);
    if (c < 0) {
        c = int(checks_.size());
        checks_.push_back({p.part, p.key, p.kind, p.id, r.at, r.text});
        checkByKey_.insert(key, c);
    }
    pieceCheck_[size_t(piece)] = c;
    ++checkedPerPart_[p.part];
    dirty_ = true;
}

void CheckSession::markNewPieces(int first)
{
    const auto &pieces = index_.pieces();
    // New pieces start unchecked and are then linked to any check already kept for their room and
    // key.
    pieceCheck_.resize(pieces.size(), -1);
    for (size_t i = size_t(first); i < pieces.size(); ++i) {
        const int c = checkByKey_.value(checkKey(pieces[i].part, pieces[i].key), -1);
        pieceCheck_[i] = c;
        if (c >= 0)
            ++checkedPerPart_[pieces[i].part];
    }
}

std::vector<int> CheckSession::pagesAdded(const PageModel &model, const std::vector<OutlineEntry> &outline,
                                          bool moreComing)
{
    moreComing_ = moreComing;
    const int first = index_.indexNewPages(model, outline);
    markNewPieces(first);
    std::vector<int> changed;
    // If no new piece arrived and more pages are coming, no Waiting read could be decided
    // differently, so they are not tried again.
    if (int(index_.pieces().size()) == first && moreComing)
        return changed;
    for (size_t i = 0; i < reads_.size(); ++i) {
        CheckRead &r = reads_[i];
        if (r.outcome == CheckOutcome::Waiting && resolve(r)) {
            changed.push_back(int(i));
            dirty_ = true;
        }
    }
    return changed;
}

std::vector<int> CheckSession::pagesEnded(bool complete)
{
    std::vector<int> changed;
    // An unfinished run leaves Waiting reads and moreComing_ as they are.
    if (!complete)
        return changed;
    moreComing_ = false;
    for (size_t i = 0; i < reads_.size(); ++i) {
        CheckRead &r = reads_[i];
        // With moreComing_ now false, each Waiting read is decided: it becomes NotOnMap,
        // OtherRoom, Checked or AlreadyChecked.
        if (r.outcome == CheckOutcome::Waiting && resolve(r)) {
            changed.push_back(int(i));
            dirty_ = true;
        }
    }
    // The leftover checks are reported only once per session, even if the pages end again.
    if (leftMapReported_)
        return changed;
    leftMapReported_ = true;
    // Earlier checks no piece of this map stands for: gone from the map, or
    // now in another room. Checks of rooms this map does not list (another
    // run's filter) are kept and not reported.
    std::vector<bool> onMap(checks_.size(), false);
    for (const int c : pieceCheck_)
        if (c >= 0)
            onMap[size_t(c)] = true;
    const QStringList &parts = index_.parts();
    for (size_t c = 0; c < checks_.size(); ++c) {
        const CheckedPiece &check = checks_[c];
        // Checks of rooms that the map does not list are skipped, as the comment above says.
        if (onMap[c] || !parts.contains(check.room))
            continue;
        CheckRead r;
        r.at = check.at;
        r.text = check.read;
        r.key = check.key;
        r.kind = check.kind;
        r.id = check.id;
        r.earlierRoom = check.room;
        r.checkedAt = check.at;
        r.outcome = CheckOutcome::LeftMap;
        // Any piece with the same key, whatever its part, turns LeftMap into MovedRoom. Only the
        // first such piece is used.
        for (const int piece : index_.withKey(check.key)) {
            r.outcome = CheckOutcome::MovedRoom;
            r.piece = piece;
            r.room = index_.piece(piece).part;
            break;
        }
        reads_.push_back(r);
        changed.push_back(int(reads_.size()) - 1);
    }
    return changed;
}

void CheckSession::pagesReset()
{
    // checks_ and reads_ are kept, so that markNewPieces can reattach the checks to the rebuilt
    // index. The reads lose their piece links, because the old indexes no longer hold.
    index_.clear();
    pieceCheck_.clear();
    checkedPerPart_.clear();
    moreComing_ = true;
    for (CheckRead &r : reads_)
        r.piece = -1;
}
