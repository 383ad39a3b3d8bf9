#pragma once
// Side panel of the preview, "Conferência": the map as the checklist of a
// room. One input line takes what a barcode reader types (digits, then
// Enter) or what a person types ("lote/seq"); each read is looked up on the
// pages (CheckSession) and answered at once: the piece is marked on its page
// and the view goes to it, or the panel says it was checked already, is not
// on the map or hangs in another room than the one chosen. Under it, each
// room's progress ("Câmara 10 - ...: 312 de 340"; opened, the pieces still
// missing, a click going to each) and the reads, the latest first.
//
// The check is kept on disk after every read (CheckStore), taken up when the
// same run is opened again, and "Salvar conferência..." writes it as a
// spreadsheet. The input line keeps the focus while reads arrive; reads
// that come before their page is made wait for it.
#include "CheckSession.h"
#include "CheckSetup.h"
#include "CheckStore.h"
#include "PageOverlay.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class PageView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ViewerOutline;

class CheckPanel : public QWidget, public PageOverlay {
    Q_OBJECT
public:
    CheckPanel(PageView *viewer, ViewerOutline *outline, QWidget *parent);
    ~CheckPanel() override;

    // Makes the check of this run possible (and takes up the one kept for
    // it). Without a setup the panel is not offered.
    void setSetup(const CheckSetup &setup);
    bool isAvailable() const { return bool(setup_); }

    QLineEdit *input() const { return input_; }
    QComboBox *roomList() const { return rooms_; }
    QTreeWidget *progress() const { return progress_; }
    QListWidget *readList() const { return reads_; }
    QPushButton *saveButton() const { return save_; }
    // The answer to the latest read, as shown.
    QString resultText() const;
    // What the panel says about the record on disk ("" when all is well).
    QString storeText() const;
    const CheckSession &session() const { return session_; }
    const CheckStore *store() const { return store_.get(); }

    // One read, as if typed and Enter pressed.
    void readText(const QString &text);
    // "Salvar conferência...": asks the window for the file (saveRequested),
    // once the last page is made when pages are still coming.
    void saveSpreadsheet();
    // The sheets of the check as it stands, and their file written at path
    // (throws with a message for the operator); the file's name offered.
    CheckSheets sheets() const;
    void writeSpreadsheet(const QString &path) const;
    QString suggestedName() const { return setup_.suggestedName; }

    // Writes what the record on disk lacks; false when that failed.
    bool flush();
    // The window is closing: true when it may (everything is on disk, or
    // the operator chose to close anyway).
    bool mayCloseWindow();

    void paintOverPage(QPainter &painter, int page, QPointF origin, double pixelsPerMm) const override;

Q_SIGNALS:
    // "Salvar conferência..." wants a file name (the window asks, as for its
    // other files, and calls writeSpreadsheet).
    void saveRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pagesAdded();
    void pagesEnded();
    void pagesReset();
    void roomChosen();
    void showRead(int entry, bool answer);
    void showResult(const CheckRead &read);
    void goToPiece(int piece);
    void refreshProgress();
    void refreshMissing(QTreeWidgetItem *room);
    void scheduleSave();
    void changed(const std::vector<int> &entries);

    QPointer<PageView> viewer_; // goes before the panel with the window
    ViewerOutline *outline_;
    CheckSetup setup_;
    CheckSession session_;
    std::unique_ptr<CheckStore> store_;
    QLabel *title_;
    QComboBox *rooms_;
    QLineEdit *input_;
    QLabel *result_;
    QLabel *total_;
    QTreeWidget *progress_;
    QListWidget *reads_;
    QLabel *storeStatus_;
    QPushButton *save_;
    std::vector<QListWidgetItem *> readItems_; // per entry of the session's reads (nullptr: not listed)
    QString loadProblem_;                      // the record on disk could not be read
    QString saveProblem_;                      // the last save failed
    int current_ = -1;                         // the piece of the latest read
    bool saveScheduled_ = false;
    bool spreadsheetWhenDone_ = false;
};
