#pragma once
// The report preview window: a tool bar (exit, print, save as PDF, save a
// spreadsheet when the caller offers one, page thumbnails, continuous pages,
// page navigation with a page box, zoom list), the page viewer (one page at a
// time, or continuous pages; Ctrl+wheel steps through the zoom list), a find
// bar and a status line. The zoom item, the thumbnails and continuous pages
// are remembered per user (PreviewSettings). The caller creates
// the window, calls Execute with a report, and releases the window afterwards.
// The report is generated the first time the page box gets the focus in a
// showing; an error during generation is shown by the application's error
// display, the pages made so far are dropped (the status line says the
// report is incomplete), and the next entry into the page box, or print or
// save, runs it all again from the statements on. Page 1 shows as
// soon as it is laid out and the window stays usable while the rest is
// made; closing the window (Esc) stops the generation first.
//
// A caller may hand over the statements that feed the report as well: the
// window then opens at once with "Consultando o banco de dados...", runs
// them on a stack of its own while its events go on (every wait for the
// server parks that stack), and only then generates the report. Esc, the
// close button and "Sair" stop them too: the running statement is cancelled
// on the server and the window closes.
#include "SpreadsheetExport.h"

#include <QDialog>
#include <QRect>
#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QAction;
class QSpinBox;
class QToolButton;
class CheckPanel;
class DayOverview;
class OutlinePanel;
class PageThumbnails;
class PreviewFindBar;
class PageView;
class SidePanels;
class SessionRun;
class SteppedDriver;
class SteppedGeneration;
class ViewerOutline;
struct CheckSetup;
namespace reportengine {
class Report;
} // namespace reportengine

class TCF_Preview7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Preview7(QWidget *parent = nullptr);
    ~TCF_Preview7() override;

    // Attaches report to the generation and shows the window modally, maximised;
    // returns when it is closed.
    void Execute(reportengine::Report *report);
    // The same, with the statements that feed the report run first in the
    // shown window: prepare returns false when there is nothing to show;
    // nothingFound (the caller's message) then runs, and the window closes
    // without a page. An error of prepare goes to the error display and
    // closes the window. Returns true when the report was generated.
    bool Execute(reportengine::Report *report, std::function<bool()> prepare, std::function<void()> nothingFound);
    // The statements are running (the window shows "Consultando o banco de dados...").
    bool isPreparing() const;
    // Offers "Salvar planilha..." (menu item and tool button "Planilha"),
    // which writes once the last page is made; hidden without one.
    void setSpreadsheetExport(SpreadsheetExport spreadsheet);
    // Offers the check against the map ("Conferência", menu item and tool
    // button); hidden without one.
    void setCheckSetup(const CheckSetup &setup);

    // The report has been generated into the viewer since the window was
    // last shown.
    bool Executed = false;
    // The name "Salvar PDF...", "Salvar planilha..." and "Salvar imagem..."
    // propose, without the extension (empty: the report's title); the
    // folder is the one last saved in.
    QString saveName;

    // Components, by their form names.
    QFrame *ToolBar1; // the tool bar
    QToolButton *B_Sair;
    QToolButton *B_Imprime;
    QFrame *ToolButton7;        // separator after the print and save buttons
    QFrame *Panel2;             // "Paginação": the navigation buttons and the page box
    QToolButton *SpeedButton3;  // first page
    QToolButton *SpeedButton4;  // previous page
    QSpinBox *NumEdit1;         // page box: the page shown; entering it generates the report
    QToolButton *SpeedButton5;  // next page
    QToolButton *SpeedButton6;  // last page
    QFrame *Panel3;             // "Zoom": holds the zoom list
    QComboBox *AdrockComboBox1; // zoom list
    PageView *ppViewer1;        // the page viewer
    QFrame *Panel1;             // status line, holds L_Status
    QLabel *L_Status;

    QMenu *PopupMenu1; // the window's menu (shortcuts)
    QAction *Imprime1;
    QAction *Irparapgina1; // "Ir para página": focus to the page box
    QAction *Zoom1;        // focus to the zoom list
    QAction *Sair1;

    // Finding text, page thumbnails, continuous pages and saving as PDF.
    QToolButton *saveButton;
    QToolButton *thumbnailsButton;
    QToolButton *continuousButton;
    PageThumbnails *thumbnails;
    PreviewFindBar *findBar;
    QAction *savePdfAction;
    QAction *findAction;
    QAction *findNextAction;
    QAction *findPreviousAction;
    QAction *thumbnailsAction;
    QAction *continuousAction;
    QToolButton *spreadsheetButton;
    QAction *saveSpreadsheetAction;
    // Ctrl++ and Ctrl+- step through the zoom list's percentages; Ctrl+0
    // goes back to the zoom the window opened with (the user's own).
    QAction *zoomInAction;
    QAction *zoomOutAction;
    QAction *zoomResetAction;
    // "Copiar" (Ctrl+C, first in the menu while a text of the page is
    // selected): the selected text to the clipboard.
    QAction *copyAction;

    // Lays the report out into ppViewer1, page by page between the window's
    // events.
    SteppedGeneration *generation;

    // The pages and the side panels beside them, in a splitter.
    SidePanels *sidePanels;
    // The parts of the report ("Câmaras") and the day at a glance ("Visão
    // geral"), side panels shown and hidden like the thumbnails. The caller
    // gives the overview its data (overview->setData).
    ViewerOutline *outline;
    OutlinePanel *outlinePanel;
    DayOverview *overview;
    QToolButton *outlineButton;
    QToolButton *overviewButton;
    QAction *outlineAction;
    QAction *overviewAction;
    // Checking a room against the map with a barcode reader.
    CheckPanel *conference;
    QToolButton *conferenceButton;
    QAction *conferenceAction;

    void FormShow(QObject *sender);
    void NumEdit1Enter(QObject *sender);
    void NumEdit1Exit(QObject *sender);
    void NumEdit1KeyDown(QObject *sender, QKeyEvent *event);
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);
    void SpeedButton5Click(QObject *sender);
    void SpeedButton6Click(QObject *sender);
    void ppViewer1PageChange(QObject *sender);
    void ppViewer1StatusChange(QObject *sender);
    void AdrockComboBox1Change(QObject *sender);
    void B_ImprimeClick(QObject *sender);
    void B_SairClick(QObject *sender);
    void Imprime1Click(QObject *sender);
    void Sair1Click(QObject *sender);
    void Irparapgina1Click(QObject *sender);
    void Zoom1Click(QObject *sender);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QHBoxLayout *buildToolBar();
    void buildCommandButtons();
    void buildPagingPanel();
    void buildZoomPanel();
    void buildPages();
    void buildStatusLine();
    void buildPopupMenu();
    void connectCommands();
    void connectViewToggles();
    void connectPageView();
    void buildSidePanels(QHBoxLayout *toolBar);
    void buildZoomKeys();
    void buildCopy();
    void placeWindow();
    void followNormalPlace();
    void guarded(const std::function<void()> &action);
    void startGeneration();
    void generationEnded();
    void printPages();
    void savePdf();
    void savePdfClick();
    void saveSpreadsheet();
    void saveSpreadsheetClick();
    void saveOverview();
    void saveCheck();
    // proposed: the name offered, when not the window's.
    QString askSavePath(const QString &caption, const QString &extension, const QString &filter,
                        const QString &proposed = {});
    void saveTo(const QString &path, const std::function<void()> &write);
    void openFind();
    void applyZoomItem();
    void resetZoom();
    void zoomBySteps(int steps);
    void rememberView();
    void startPreparation();
    void endPreparation(const std::exception_ptr &error);
    void cancelPreparation();
    void closeWindowWithoutPages();
    void beginSessionRun();
    void stopForClosingSession();
    void showIncompleteRun(const QString &why);
    std::function<bool()> prepare_;
    std::function<void()> nothingFound_;
    // Runs the statements before the generation.
    SteppedDriver *preparation_;
    bool prepared_ = true;
    bool enteredSinceShow_ = false;
    bool closeWhenStopped_ = false;
    bool printWhenDone_ = false;
    bool saveWhenDone_ = false;
    bool spreadsheetWhenDone_ = false;
    SpreadsheetExport spreadsheet_;
    bool restoringView_ = false;
    QString openingZoomItem_; // the zoom the window opened with
    QRect normalPlace_;       // where the window stands when not maximised
    // The statements and the generation read through one session; a lost
    // one fails the run, and the next action runs it all again.
    std::unique_ptr<SessionRun> sessionRun_;
};

// The preview window shown at the moment (nullptr when none); the window sets
// it when it is created and clears it when it is destroyed.
extern TCF_Preview7 *CF_Preview7;
