/*
 * Keeps the find bar's list of matches in step with the preview's pages. Typing runs search(),
 * which indexes any pages not yet indexed, takes every match and picks the current one. The
 * PageView signals extend the list as pages arrive (pagesAdded), drop it when the pages start over
 * (pagesReset) and rebuild it once the last page is made (pagesEnded). step() moves through the
 * list and the view. moving_ is set while the bar itself moves the view, so that those moves are
 * not taken for the operator's and do not shift the search's start.
 */
#include "PreviewFindBar.h"

#include "PageView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

using reportengine::TextHit;

PreviewFindBar::PreviewFindBar(PageView *viewer, QWidget *parent) : QFrame(parent), viewer_(viewer)
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Localizar:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("E_Localizar"));
    edit_->setClearButtonEnabled(true);
    edit_->setMinimumWidth(260);
    label->setBuddy(edit_);
    const auto button = [this](const QString &name, const QString &caption, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    previous_ = button(QStringLiteral("B_Anterior"), QStringLiteral("Anterior"),
                       QStringLiteral("Ocorrência anterior (Shift+F3)"));
    next_ = button(QStringLiteral("B_Proxima"), QStringLiteral("Próxima"), QStringLiteral("Próxima ocorrência (F3)"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("L_Ocorrencias"));
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(result_);
    layout->addStretch(1);

    connect(edit_, &QLineEdit::textChanged, this, [this] { search(); });
    connect(previous_, &QToolButton::clicked, this, [this] { findPrevious(); });
    connect(next_, &QToolButton::clicked, this, [this] { findNext(); });
    connect(viewer_, &PageView::pageAdded, this, [this] { pagesAdded(); });
    connect(viewer_, &PageView::pagesReset, this, [this] { pagesReset(); });
    connect(viewer_, &PageView::pagesEnded, this, [this] { pagesEnded(); });
    // The operator moving the view starts the next search there.
    const auto moved = [this] {
        // Views moved by showCurrent or returnToStart run with moving_ set and leave the start
        // alone; a hidden bar ignores moves, since open() takes the start again.
        if (!moving_ && !isHidden())
            keepViewAsStart();
    };
    connect(viewer_, &PageView::pageChanged, this, moved);
    connect(viewer_->verticalScrollBar(), &QScrollBar::valueChanged, this, moved);
    connect(viewer_->horizontalScrollBar(), &QScrollBar::valueChanged, this, moved);
    // Enter and Shift+Enter are caught here, before the line edit handles them.
    edit_->installEventFilter(this);
    hide();
}

QString PreviewFindBar::resultText() const
{
    return result_->text();
}

void PreviewFindBar::open()
{
    const bool wasHidden = isHidden();
    // Only a bar opened from hidden takes a new start and searches again; opening it while it is
    // shown just refocuses the text and selects it.
    if (wasHidden)
        keepViewAsStart();
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
    if (wasHidden)
        search();
}

void PreviewFindBar::close()
{
    hide();
    // An empty list with current -1 takes the marks off the pages; hits_ and the text are kept.
    viewer_->setSearchHits({}, -1);
}

bool PreviewFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            // The key is consumed so it goes no further than the bar.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void PreviewFindBar::keepViewAsStart()
{
    // The viewer's page number is turned into the 0-based page the hits are compared with;
    // returnToStart adds the 1 back.
    startPage_ = viewer_->absolutePageNo() - 1;
    startScroll_ = QPoint(viewer_->horizontalScrollBar()->value(), viewer_->verticalScrollBar()->value());
}

void PreviewFindBar::returnToStart()
{
    // -1: no start was ever taken, so the view is left where it is.
    if (startPage_ < 0)
        return;
    moving_ = true;
    viewer_->gotoPage(startPage_ + 1);
    viewer_->horizontalScrollBar()->setValue(startScroll_.x());
    viewer_->verticalScrollBar()->setValue(startScroll_.y());
    moving_ = false;
}

// A new text: every match on the pages made so far; the current one is the
// first on or after the page shown when the search began (each letter typed
// is a new text, and the view moved with the one before).
void PreviewFindBar::search()
{
    // Another word typed over the last one (not more or fewer letters of
    // it) is a new search: it starts from the page shown now.
    const QString text = edit_->text();
    // "nota" then "notas", or "notas" then "nota", keeps the start, ignoring case; "nota" then
    // "valor" starts from the page shown now.
    if (!text.startsWith(lastText_, Qt::CaseInsensitive) && !lastText_.startsWith(text, Qt::CaseInsensitive))
        keepViewAsStart();
    lastText_ = text;
    // Pages made since the last search are indexed before the lookup, so find() sees every page so
    // far.
    index_.indexNewPages(viewer_->pageModel());
    hits_ = index_.find(text);
    current_ = -1;
    for (int i = 0; i < int(hits_.size()); ++i) {
        if (hits_[size_t(i)].page >= startPage_) {
            current_ = i;
            break;
        }
    }
    // No match on or after the start page: the search wraps to the first match.
    if (current_ < 0 && !hits_.empty())
        current_ = 0;
    viewer_->setSearchHits(hits_, current_);
    if (current_ >= 0)
        showCurrent();
    else
        returnToStart();
    updateResult();
}

void PreviewFindBar::pagesAdded()
{
    // Hidden or blank: nothing is indexed now; the next search indexes all new pages at once.
    if (isHidden() || edit_->text().trimmed().isEmpty())
        return; // indexed when a search needs it
    // Only the pages just indexed are searched (from the count indexed before), and their hits are
    // appended because new pages come after the old ones.
    const int from = index_.indexedPages();
    index_.indexNewPages(viewer_->pageModel());
    std::vector<TextHit> more = index_.find(edit_->text(), from);
    if (more.empty())
        return;
    hits_.insert(hits_.end(), more.begin(), more.end());
    // Only a first match moves the view; otherwise the operator stays where they are.
    const bool first = current_ < 0;
    if (first)
        current_ = 0;
    viewer_->setSearchHits(hits_, current_);
    if (first)
        showCurrent();
    updateResult();
}

void PreviewFindBar::setWaitingForPages(bool waiting)
{
    waitingForPages_ = waiting;
    updateResult();
}

void PreviewFindBar::pagesReset()
{
    index_.clear();
    hits_.clear();
    current_ = -1;
    updateResult();
}

// The page count is in the page texts now: the index is made again, and the
// current match stays the same one.
void PreviewFindBar::pagesEnded()
{
    // The index is dropped even when hidden, so the next search builds it again from the final
    // page texts.
    index_.clear();
    if (isHidden() || edit_->text().trimmed().isEmpty())
        return;
    // Page -1 can equal no real hit, so without a current match the loop finds nothing and the
    // first match is taken.
    const TextHit was = current_ >= 0 ? hits_[size_t(current_)] : TextHit{-1, 0, 0, 0};
    index_.indexNewPages(viewer_->pageModel());
    hits_ = index_.find(edit_->text());
    current_ = -1;
    for (int i = 0; i < int(hits_.size()); ++i) {
        if (hits_[size_t(i)] == was) {
            current_ = i;
            break;
        }
    }
    if (current_ < 0 && !hits_.empty())
        current_ = 0;
    viewer_->setSearchHits(hits_, current_);
    updateResult();
}

void PreviewFindBar::findNext()
{
    step(+1);
}
void PreviewFindBar::findPrevious()
{
    step(-1);
}

void PreviewFindBar::step(int by)
{
    if (hits_.empty())
        return;
    const int count = int(hits_.size());
    // Adding count keeps the remainder non-negative. With count 5, current 4 and by +1, (4+1+5)%5
    // is 0, which wraps to the first match. With no current, by +1 gives (-1+1+5)%5 = 0, the first
    // match, and by -1 gives (0-1+5)%5 = 4, the last.
    current_ = ((current_ < 0 ? (by > 0 ? -1 : 0) : current_) + by + count) % count;
    viewer_->setCurrentSearchHit(current_);
    showCurrent();
    // The match just shown becomes where the next search starts.
    keepViewAsStart();
    updateResult();
}

void PreviewFindBar::showCurrent()
{
    if (current_ < 0)
        return;
    // Guards the scroll and page signals the reveal sets off.
    moving_ = true;
    viewer_->revealSearchHit(current_);
    moving_ = false;
}

void PreviewFindBar::updateResult()
{
    // A blank text shows no count at all.
    if (edit_->text().trimmed().isEmpty())
        result_->clear();
    else if (hits_.empty())
        // A page still to come may hold it.
        result_->setText(viewer_->morePagesComing() || waitingForPages_ ? QStringLiteral("procurando...")
                                                                        : QStringLiteral("Nenhuma ocorrência"));
    else
        result_->setText(QStringLiteral("ocorrência %1 de %2").arg(current_ + 1).arg(int(hits_.size())));
}
