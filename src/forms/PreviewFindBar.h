#pragma once
// The preview's find bar: "Localizar:" with the text to find, "Anterior" and
// "Próxima", and where the current match is ("ocorrência i de n"). The text
// is looked up, as it is typed, in every page made so far, ignoring case and
// accents, and in new pages as they arrive; the matches are marked on the
// pages and the view goes to the current one: the first on or after the page
// shown when the search began. A text without a match puts the view back
// where it was then. Going to a match (Enter, F3) or another page, or typing
// another word over the last one, starts the next search from the page shown.
// Without a match so far it reads "procurando..." while pages are still to
// come, and "Nenhuma ocorrência" once the last page is made.
#include "TextSearch.h"

#include <QFrame>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class PageView;

class PreviewFindBar : public QFrame {
    Q_OBJECT
public:
    PreviewFindBar(PageView *viewer, QWidget *parent);

    QLineEdit *findEdit() const { return edit_; }
    QToolButton *previousButton() const { return previous_; }
    QToolButton *nextButton() const { return next_; }
    QString resultText() const;

    // Shows the bar with the text selected, ready to type over.
    void open();
    // Hides the bar and takes the marks off the pages (the text stays).
    void close();
    // Next and previous match, wrapping around at either end.
    void findNext();
    void findPrevious();

    int hitCount() const { return int(hits_.size()); }
    // The pages' statements are running: pages are to come though none is
    // being made yet.
    void setWaitingForPages(bool waiting);
    int currentHit() const { return current_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void pagesAdded();
    void pagesReset();
    void pagesEnded();
    void step(int by);
    void showCurrent();
    void updateResult();
    void keepViewAsStart();
    void returnToStart();

    PageView *viewer_;
    QLineEdit *edit_;
    QToolButton *previous_;
    QToolButton *next_;
    QLabel *result_;
    reportengine::TextSearch index_;
    std::vector<reportengine::TextHit> hits_;
    int current_ = -1;
    // Where the search began: the page shown (0-based) and the scroll bars.
    int startPage_ = -1;
    QPoint startScroll_;
    bool moving_ = false; // the bar itself is moving the view
    QString lastText_;    // the text of the last search
    bool waitingForPages_ = false;
};
