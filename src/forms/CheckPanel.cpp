/*
 * Side panel over the page viewer for checking printed pieces against reads. Each scanned or typed
 * read goes to a CheckSession; its answer appears in a coloured result box and in a list of recent
 * reads, and the viewer moves to the piece and paints over it. The viewer's pageAdded, pagesEnded
 * and pagesReset signals feed the session as pages arrive, which resolves reads that were waiting
 * and updates the per-room progress tree. Changes are written through CheckStore on a zero-delay
 * timer and again on destruction, and a failure is shown in storeStatus_ instead of thrown.
 * setSetup comes first: while the setup is empty, reads and page signals do nothing, except
 * pagesReset.
 */
#include "CheckPanel.h"

#include "PageView.h"
#include "R08Error.h"
#include "ViewerOutline.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data roles: kPieceRole holds a piece index (-1 for none), kRoomRole the room name of a
// progress row, and kEntryRole a list row's index in session_.reads().
constexpr int kPieceRole = Qt::UserRole + 1;
constexpr int kRoomRole = Qt::UserRole + 2;
constexpr int kEntryRole = Qt::UserRole + 3;
// The latest reads listed; all of them are in the record and the
// spreadsheet. A list of wrapped lines is laid out again as a whole at
// every line added, so it is kept short enough for a reader's pace.
constexpr int kListedReads = 200;

// The colour is both the list item's text and the result box's background: green, grey, orange for
// the two room outcomes, blue while waiting, red for the three failures.
QColor outcomeColour(CheckOutcome outcome)
{
    switch (outcome) {
    case CheckOutcome::Checked:
        return QColor(0, 120, 40);
    case CheckOutcome::AlreadyChecked:
        return QColor(90, 90, 90);
    case CheckOutcome::OtherRoom:
    case CheckOutcome::MovedRoom:
        return QColor(190, 90, 0);
    case CheckOutcome::Waiting:
        return QColor(20, 70, 170);
    case CheckOutcome::NotOnMap:
    case CheckOutcome::Unrecognised:
    case CheckOutcome::LeftMap:
        return QColor(200, 0, 0);
    }
    // Reached only for a value outside the enumerators.
    return Qt::black;
}

QString headline(CheckOutcome outcome)
{
    switch (outcome) {
    case CheckOutcome::Checked:
        return QStringLiteral("✔ CONFERIDA");
    case CheckOutcome::AlreadyChecked:
        return QStringLiteral("JÁ CONFERIDA");
    case CheckOutcome::NotOnMap:
        return QStringLiteral("✖ NÃO CONSTA NO MAPEAMENTO");
    case CheckOutcome::OtherRoom:
        return QStringLiteral("⚠ EM OUTRA CÂMARA");
    case CheckOutcome::Unrecognised:
        return QStringLiteral("✖ LEITURA NÃO RECONHECIDA");
    case CheckOutcome::Waiting:
        return QStringLiteral("AGUARDANDO AS PÁGINAS...");
    case CheckOutcome::LeftMap:
        return QStringLiteral("✖ NÃO CONSTA MAIS NO MAPEAMENTO");
    case CheckOutcome::MovedRoom:
        return QStringLiteral("⚠ MUDOU DE CÂMARA");
    }
    return {};
}

// For example, room "3" with 12 of 40 checked gives "Câmara 3: 12 de 40".
QString roomLine(const QString &room, int checked, int total)
{
    return QStringLiteral("Câmara %1: %2 de %3").arg(room).arg(checked).arg(total);
}

// As a person types it ("lote/seq banda"), then the SISBOV.
QString pieceLine(const PrintedPiece &p)
{
    QString line = p.key.text();
    if (!p.id.isEmpty())
        line += QStringLiteral(" - SISBOV %1").arg(p.id);
    return line;
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

CheckPanel::CheckPanel(PageView *viewer, ViewerOutline *outline, QWidget *parent)
    : QWidget(parent), viewer_(viewer), outline_(outline)
{
    setObjectName(QStringLiteral("Conferencia"));
    setToolTip(QStringLiteral("Conferência"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    title_ = boldLabel(QStringLiteral("Conferência"), this);
    title_->setObjectName(QStringLiteral("L_Conferencia"));
    title_->setWordWrap(true);
    layout->addWidget(title_);

    layout->addWidget(new QLabel(QStringLiteral("Conferir câmara:"), this));
    rooms_ = new QComboBox(this);
    rooms_->setObjectName(QStringLiteral("CB_ConferirCamara"));
    rooms_->addItem(QStringLiteral("Todas as câmaras"), QString());
    // The keys stay with the input line.
    rooms_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(rooms_);

    auto *readLabel = new QLabel(QStringLiteral("&Leitura (SISBOV ou lote/seq):"), this);
    layout->addWidget(readLabel);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("E_Leitura"));
    input_->setPlaceholderText(QStringLiteral("SISBOV ou lote/seq, por exemplo 12/345"));
    QFont big = input_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    input_->setFont(big);
    readLabel->setBuddy(input_);
    layout->addWidget(input_);

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("L_Resultado"));
    result_->setWordWrap(true);
    result_->setMinimumHeight(4 * result_->fontMetrics().height());
    result_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    result_->setMargin(6);
    result_->setAutoFillBackground(true);
    result_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(result_);

    total_ = boldLabel(QString(), this);
    total_->setObjectName(QStringLiteral("L_TotalConferidas"));
    layout->addWidget(total_);
    progress_ = new QTreeWidget(this);
    progress_->setObjectName(QStringLiteral("TV_Progresso"));
    progress_->setHeaderLabels({QStringLiteral("Progresso por câmara (um clique mostra o que falta: lote/seq banda)")});
    progress_->setFocusPolicy(Qt::NoFocus);
    progress_->setUniformRowHeights(true);
    progress_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    progress_->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(progress_, 3);

    layout->addWidget(new QLabel(QStringLiteral("Leituras (as últimas primeiro):"), this));
    reads_ = new QListWidget(this);
    reads_->setObjectName(QStringLiteral("LW_Leituras"));
    reads_->setFocusPolicy(Qt::NoFocus);
    reads_->setWordWrap(true);
    layout->addWidget(reads_, 2);

    storeStatus_ = new QLabel(this);
    storeStatus_->setObjectName(QStringLiteral("L_Registro"));
    storeStatus_->setWordWrap(true);
    storeStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(storeStatus_);
    save_ = new QPushButton(QStringLiteral("Salvar conferência..."), this);
    save_->setObjectName(QStringLiteral("B_SalvarConferencia"));
    save_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(save_);

    // The line is cleared before readText so the next scan starts on an empty line, even when
    // readText ignores the text.
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        const QString text = input_->text();
        input_->clear();
        readText(text);
    });
    connect(rooms_, &QComboBox::activated, this, [this] { roomChosen(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveSpreadsheet(); });
    connect(progress_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *room) { refreshMissing(room); });
    // A missing-piece child carries kPieceRole and jumps to its place. A room row has no parent
    // and no piece, so it toggles; expanding it refills its children through itemExpanded.
    connect(progress_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QVariant piece = item->data(0, kPieceRole);
        if (piece.isValid())
            goToPiece(piece.toInt());
        else if (!item->parent())
            item->setExpanded(!item->isExpanded()); // a room: what it misses, or not
    });
    // After pagesReset, or for a read that matched no piece, the role holds -1 and the click does
    // nothing.
    connect(reads_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QVariant piece = item->data(kPieceRole);
        if (piece.isValid() && piece.toInt() >= 0)
            goToPiece(piece.toInt());
    });
    // After the outline, which connected first: a page's parts are known
    // when its pieces are read.
    connect(viewer_, &PageView::pageAdded, this, [this] { pagesAdded(); });
    connect(viewer_, &PageView::pagesEnded, this, [this] { pagesEnded(); });
    connect(viewer_, &PageView::pagesReset, this, [this] { pagesReset(); });
    // The viewer then calls paintOverPage for every page it draws; the destructor detaches the
    // panel again.
    viewer_->setOverlay(this);
    // An empty read shows the prompt in the normal colours.
    showResult(CheckRead{});
}

CheckPanel::~CheckPanel()
{
    if (viewer_)
        viewer_->setOverlay(nullptr);
    // Whatever is left goes to disk; a failure was said already.
    flush();
}

void CheckPanel::setSetup(const CheckSetup &setup)
{
    // Everything tied to the previous setup is dropped before the new one loads. With an empty
    // setup only the title changes and the panel stays idle.
    setup_ = setup;
    session_ = CheckSession();
    session_.setColumns(setup_.columns);
    readItems_.clear();
    reads_->clear();
    store_.reset();
    loadProblem_.clear();
    saveProblem_.clear();
    title_->setText(QStringLiteral("Conferência: %1").arg(setup_.title));
    if (!setup_)
        return;
    store_ = std::make_unique<CheckStore>(setup_.recordName);
    CheckStore::Loaded loaded = store_->load();
    loadProblem_ = loaded.problem;
    session_.restore(loaded.record);
    // Restored reads are listed without answering. Each goes to the top, so the latest ends up
    // first, and only the last kListedReads stay listed.
    for (int i = 0; i < int(session_.reads().size()); ++i)
        showRead(i, false);
    // The saved room is added to the list and selected so the session and the combo agree.
    if (!session_.room().isEmpty()) {
        rooms_->addItem(QStringLiteral("Câmara %1").arg(session_.room()), session_.room());
        rooms_->setCurrentIndex(rooms_->count() - 1);
    }
    // Matches the restored reads against pages the viewer already holds.
    pagesAdded();
    storeStatus_->setText(storeText());
}

QString CheckPanel::resultText() const
{
    return result_->text();
}

QString CheckPanel::storeText() const
{
    // The load problem first, then the save problem with its advice; empty text when both are
    // empty.
    QStringList lines;
    if (!loadProblem_.isEmpty())
        lines << loadProblem_;
    if (!saveProblem_.isEmpty())
        lines << saveProblem_
              << QStringLiteral("As leituras desta janela continuam guardadas aqui e serão gravadas na próxima "
                                "leitura; se preciso, salve a conferência em planilha.");
    return lines.join(QLatin1Char('\n'));
}

void CheckPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the panel is shown the input takes the focus, so a scanner's keystrokes land in
    // the line.
    input_->setFocus(Qt::OtherFocusReason);
}

void CheckPanel::readText(const QString &text)
{
    // Whitespace-only text is ignored. The read is stamped in UTC and shown in local time.
    if (!setup_ || text.trimmed().isEmpty())
        return;
    const int entry = session_.read(text, QDateTime::currentDateTimeUtc());
    showRead(entry, true);
    // Only a Checked outcome changes the counts, so other outcomes skip the progress refresh.
    if (session_.reads()[size_t(entry)].outcome == CheckOutcome::Checked)
        refreshProgress();
    scheduleSave();
}

// readItems_ maps each read entry to its list item, or to nullptr once the item has been dropped
// from the list. With answer false only the list row is updated.
void CheckPanel::showRead(int entry, bool answer)
{
    const CheckRead &r = session_.reads()[size_t(entry)];
    if (readItems_.size() <= size_t(entry))
        readItems_.resize(size_t(entry) + 1, nullptr);
    QListWidgetItem *item = readItems_[size_t(entry)];
    if (!item) {
        item = new QListWidgetItem;
        item->setData(kEntryRole, entry);
        reads_->insertItem(0, item);
        readItems_[size_t(entry)] = item;
        // With 200 rows, the 201st read goes in at the top and the bottom row is deleted. Its slot
        // is set to nullptr, so if changed() later shows that entry again it gets a new row at the
        // top.
        while (reads_->count() > kListedReads) {
            QListWidgetItem *oldest = reads_->takeItem(reads_->count() - 1);
            readItems_[size_t(oldest->data(kEntryRole).toInt())] = nullptr;
            delete oldest;
        }
    }
    item->setText(QStringLiteral("%1  %2").arg(r.at.toLocalTime().toString(QStringLiteral("HH:mm:ss")), r.message()));
    item->setForeground(outcomeColour(r.outcome));
    // The piece is stored even when it is -1; the list's click handler checks for that.
    item->setData(kPieceRole, r.piece);
    if (!answer)
        return;
    showResult(r);
    if (r.piece >= 0)
        goToPiece(r.piece);
}

void CheckPanel::showResult(const CheckRead &r)
{
    QPalette palette = result_->palette();
    // No text and no parsed lot means there is nothing to report, so the prompt is shown in the
    // usual input colours.
    if (r.text.isEmpty() && r.key.lot.isEmpty()) {
        result_->setText(QStringLiteral("Leia o código de barras da peça, ou digite lote/seq e Enter."));
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
        result_->setPalette(palette);
        return;
    }
    QStringList lines{headline(r.outcome)};
    // Piece details appear when a piece was found or a lot was at least parsed from the read. The
    // message is added for every outcome except Checked.
    if (r.piece >= 0 || !r.key.lot.isEmpty()) {
        if (!r.room.isEmpty())
            lines << QStringLiteral("Câmara: %1").arg(r.room);
        QString piece = QStringLiteral("Lote: %1   Seq.: %2").arg(r.key.lot, r.key.sequence);
        if (!r.key.band.isEmpty())
            piece += QStringLiteral("   Banda: %1").arg(r.key.band);
        lines << piece;
        lines << QStringLiteral("Habilitação: %1").arg(r.kind);
        if (!r.id.isEmpty())
            lines << QStringLiteral("SISBOV: %1").arg(r.id);
    }
    if (r.outcome != CheckOutcome::Checked)
        lines << r.message();
    result_->setText(lines.join(QLatin1Char('\n')));
    const QColor colour = outcomeColour(r.outcome);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    result_->setPalette(palette);
}

void CheckPanel::goToPiece(int piece)
{
    // An index outside the current piece list is ignored, which covers -1 and pieces lost to a
    // reset.
    if (piece < 0 || size_t(piece) >= session_.index().pieces().size())
        return;
    current_ = piece;
    // Only the piece's first place is revealed. current_ also makes paintOverPage frame it.
    const PrintedPiece::Place &place = session_.index().piece(piece).places.front();
    // The cells a reader compares (lot to SISBOV), also when zoomed in.
    viewer_->revealArea(place.page, place.cellsMm);
    viewer_->overlayChanged();
}

void CheckPanel::roomChosen()
{
    // The "Todas as câmaras" entry carries an empty string, so an empty room means all rooms.
    session_.setRoom(rooms_->currentData().toString());
    refreshProgress();
    input_->setFocus(Qt::OtherFocusReason);
    scheduleSave();
}

void CheckPanel::pagesAdded()
{
    if (!setup_)
        return;
    // Returns the read entries whose outcome the new pages changed.
    const std::vector<int> entries = session_.pagesAdded(viewer_->pageModel(), outline_->entries(),
                                                         viewer_->morePagesComing());
    // New rooms can be chosen as their pages come.
    for (const QString &part : session_.index().parts())
        if (!part.isEmpty() && rooms_->findData(part) < 0)
            rooms_->addItem(QStringLiteral("Câmara %1").arg(part), part);
    changed(entries);
    refreshProgress();
}

void CheckPanel::pagesEnded()
{
    if (!setup_)
        return;
    // If the pages end incomplete, a deferred spreadsheet stays pending.
    changed(session_.pagesEnded(viewer_->isComplete()));
    refreshProgress();
    if (spreadsheetWhenDone_ && viewer_->isComplete()) {
        spreadsheetWhenDone_ = false;
        saveSpreadsheet();
    }
}

void CheckPanel::pagesReset()
{
    // Piece indices from the old pages are no longer valid, so the current mark and every list
    // row's piece are cleared.
    session_.pagesReset();
    current_ = -1;
    for (QListWidgetItem *item : readItems_)
        if (item)
            item->setData(kPieceRole, -1);
    refreshProgress();
}

// Entries resolved by new pages (waiting reads, earlier checks no longer on
// the map): listed again; the latest of them answers in the panel when it
// was waiting for its page.
void CheckPanel::changed(const std::vector<int> &entries)
{
    // New pages may hold already checked pieces, so the overlay is repainted even when no read
    // changed.
    if (entries.empty()) {
        viewer_->overlayChanged();
        return;
    }
    const int last = int(session_.reads().size()) - 1;
    // The newest read and every Checked entry answer in the result box. For entries {3, 7} with 8
    // reads, 7 answers and 3 answers only if Checked. The last entry to answer keeps the result
    // box and the viewer's position.
    for (const int entry : entries)
        showRead(entry, entry == last || session_.reads()[size_t(entry)].outcome == CheckOutcome::Checked);
    viewer_->overlayChanged();
    scheduleSave();
}

void CheckPanel::refreshProgress()
{
    const QStringList &parts = session_.index().parts();
    int checked = 0, total = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // Rows are kept in step with parts by position. A row with the wrong room gets a new row
        // inserted before it, and surplus rows are deleted at the end. For parts [A, C] and rows
        // [A, B, C], a new C is inserted at 1, giving [A, C, B, C], and trimming leaves [A, C].
        QTreeWidgetItem *item = i < progress_->topLevelItemCount() ? progress_->topLevelItem(i) : nullptr;
        if (!item || item->data(0, kRoomRole).toString() != part) {
            item = new QTreeWidgetItem;
            item->setData(0, kRoomRole, part);
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            progress_->insertTopLevelItem(i, item);
        }
        const int done = session_.checkedIn(part), of = session_.totalIn(part);
        checked += done;
        total += of;
        item->setText(0, roomLine(part, done, of));
        item->setToolTip(0, item->text(0));
        QFont font = item->font(0);
        font.setBold(part == session_.room());
        item->setFont(0, font);
        // A room turns green only when every piece in it is checked and it has at least one. The
        // chosen room is bold.
        item->setForeground(0, done == of && of > 0 ? QColor(0, 120, 40) : palette().color(QPalette::Text));
        if (item->isExpanded())
            refreshMissing(item);
    }
    while (progress_->topLevelItemCount() > parts.size())
        delete progress_->takeTopLevelItem(progress_->topLevelItemCount() - 1);
    // Brazilian Portuguese grouping, so 1234 is shown as "1.234".
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    total_->setText(QStringLiteral("Conferidas: %1 de %2%3")
                        .arg(locale.toString(checked), locale.toString(total),
                             viewer_->morePagesComing() ? QStringLiteral(" (páginas em geração)") : QString()));
}

// The pieces of a room still missing, each going to its place on a click.
void CheckPanel::refreshMissing(QTreeWidgetItem *room)
{
    const std::vector<int> missing = session_.missingIn(room->data(0, kRoomRole).toString());
    // Children are rebuilt from scratch on every refresh; the room keeps its expander even when
    // nothing is missing.
    qDeleteAll(room->takeChildren());
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(missing.size()));
    for (const int piece : missing) {
        auto *child = new QTreeWidgetItem;
        child->setText(0, pieceLine(session_.index().piece(piece)));
        child->setData(0, kPieceRole, piece);
        children << child;
    }
    room->addChildren(children);
}

void CheckPanel::scheduleSave()
{
    // At most one timer is pending, so a burst of reads before the event loop runs costs one
    // write.
    if (saveScheduled_)
        return;
    saveScheduled_ = true;
    // After the answer is shown; reads that come meanwhile go in one write.
    QTimer::singleShot(0, this, [this] {
        saveScheduled_ = false;
        flush();
    });
}

bool CheckPanel::flush()
{
    // No store, or nothing changed since the last write, counts as success.
    if (!store_ || !session_.isDirty())
        return true;
    try {
        store_->save(session_.record(), setup_.title);
        session_.setClean();
        saveProblem_.clear();
    } catch (const R08Error &e) {
        // The session stays dirty, so the next flush tries the same record again.
        saveProblem_ = e.message();
    }
    storeStatus_->setText(storeText());
    QPalette palette = storeStatus_->palette();
    // Red while either a load or a save problem is shown.
    palette.setColor(QPalette::WindowText,
                     saveProblem_.isEmpty() && loadProblem_.isEmpty() ? QColor(Qt::black) : QColor(200, 0, 0));
    storeStatus_->setPalette(palette);
    return saveProblem_.isEmpty();
}

bool CheckPanel::mayCloseWindow()
{
    if (flush())
        return true;
    // No is the default button, so a stray Enter keeps the window open.
    const auto answer = QMessageBox::warning(
        window(), QStringLiteral("Conferência"),
        QStringLiteral("%1\n\nAs últimas leituras não estão gravadas. Fechar a janela e perdê-las?").arg(saveProblem_),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

CheckSheets CheckPanel::sheets() const
{
    CheckSheets sheets;
    sheets.title = setup_.title;
    sheets.room = session_.room();
    sheets.savedAt = QDateTime::currentDateTime();
    const PieceIndex &index = session_.index();
    const auto row = [](const PrintedPiece &p) {
        return CheckSheets::Row{p.part, p.key.lot, p.key.sequence, p.key.band, p.kind, p.id, {}, {}, {}};
    };
    // In the order of the pages: room by room, as the map lists them.
    for (int piece = 0; piece < int(index.pieces().size()); ++piece) {
        const PrintedPiece &p = index.piece(piece);
        // An empty room takes every piece; otherwise only that room's pieces are listed.
        if (!sheets.room.isEmpty() && p.part != sheets.room)
            continue;
        CheckSheets::Row r = row(p);
        if (const CheckedPiece *c = session_.checkOf(piece)) {
            r.at = c->at.toLocalTime();
            r.read = c->read;
            sheets.checked.push_back(r);
        } else {
            sheets.missing.push_back(r);
        }
    }
    // Problem reads are listed without the room filter; a read without a room uses the room the
    // piece had earlier.
    for (const CheckRead &read : session_.reads()) {
        if (!read.isProblem())
            continue;
        sheets.notOnMap.push_back({read.room.isEmpty() ? read.earlierRoom : read.room, read.key.lot, read.key.sequence,
                                   read.key.band, read.kind, read.id, read.at, read.text, read.message()});
    }
    return sheets;
}

void CheckPanel::saveSpreadsheet()
{
    if (!setup_ || !setup_.writeSpreadsheet)
        return;
    // Deferred while pages are still coming; pagesEnded offers it once the viewer is complete.
    if (viewer_->morePagesComing()) {
        // What is missing is known once every page is in.
        spreadsheetWhenDone_ = true;
        storeStatus_->setText(QStringLiteral("A planilha será oferecida quando a última página estiver pronta."));
        return;
    }
    // Only asks for a path; the file is written by writeSpreadsheet.
    Q_EMIT saveRequested();
    input_->setFocus(Qt::OtherFocusReason);
}

void CheckPanel::writeSpreadsheet(const QString &path) const
{
    if (setup_.writeSpreadsheet)
        setup_.writeSpreadsheet(sheets(), path);
}

void CheckPanel::paintOverPage(QPainter &painter, int page, QPointF origin, double pixelsPerMm) const
{
    const double k = pixelsPerMm;
    const std::vector<int> &pieces = session_.index().piecesOnPage(page);
    if (pieces.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Millimetres to pixels from the page origin. With origin (10, 20), 4 pixels per mm and a row
    // at (5, 3) of 50 by 4 mm, the result is (30, 32) of 200 by 16 pixels.
    const auto pixels = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.left() * k, origin.y() + mm.top() * k, mm.width() * k, mm.height() * k);
    };
    const QColor green(0, 150, 60);
    for (const int piece : pieces) {
        const bool checked = session_.isChecked(piece);
        // Only checked pieces and the current piece are drawn; a piece may have several places on
        // the page.
        if (!checked && piece != current_)
            continue;
        for (const PrintedPiece::Place &place : session_.index().piece(piece).places) {
            if (place.page != page)
                continue;
            const QRectF row = pixels(place.rectMm);
            if (checked) {
                // Multiplied over the row, so its text stays as printed.
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
                painter.fillRect(row, QColor(150, 235, 160));
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                // A tick in the margin left of the row, where nothing prints.
                const double h = row.height(), x = row.left() - h * 1.1, y = row.top();
                QPainterPath tick;
                tick.moveTo(x + h * 0.1, y + h * 0.55);
                tick.lineTo(x + h * 0.4, y + h * 0.85);
                tick.lineTo(x + h * 0.95, y + h * 0.15);
                painter.setPen(QPen(green, qMax(1.5, h * 0.18), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            }
            if (piece == current_) {
                painter.setPen(QPen(QColor(0, 40, 160), 2));
                painter.setBrush(Qt::NoBrush);
                // The frame sits 2 pixels outside the row on every side, so it does not cover the
                // row's text.
                painter.drawRect(row.adjusted(-2, -2, 2, 2));
            }
        }
    }
    painter.restore();
}
