#include "U_Preview7.h"

#include "CheckPanel.h"
#include "DayOverview.h"
#include "ErrorDisplay.h"
#include "Glyphs.h"
#include "HeapText.h"
#include "OutlinePanel.h"
#include "PageThumbnails.h"
#include "PreviewFindBar.h"
#include "PreviewSettings.h"
#include "Report.h"
#include "GenerationCancelled.h"
#include "ReportPrinting.h"
#include "PageView.h"
#include "PopupEscape.h"
#include "RunServerWait.h"
#include "SessionRun.h"
#include "DbConnection.h"
#include "SteppedGeneration.h"
#include "SteppedDriver.h"
#include "SteppedRun.h"
#include "SidePanels.h"
#include "ToolBarStrip.h"
#include "ViewerOutline.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <limits>
#include <map>

using reportengine::Report;
using support::SteppedRun;

TCF_Preview7 *CF_Preview7 = nullptr;

namespace {
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                        const QIcon &icon)
{
    QToolButton *button = setUpToolBarButton(new QToolButton(parent), name, caption, hint, icon, QSize(24, 24));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(50);
    button->setMinimumWidth(50);
    return button;
}

QToolButton *speedButton(QWidget *parent, const QString &name, const QString &hint, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(25, 25);
    return button;
}

QFrame *titledPanel(QWidget *parent, const QString &name, const QString &title, QHBoxLayout *&content)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 1, 4, 2);
    layout->setSpacing(1);
    auto *label = new QLabel(title, panel);
    label->setObjectName(name + QStringLiteral("Title"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    content = new QHBoxLayout;
    content->setSpacing(2);
    layout->addLayout(content);
    return panel;
}
// NumEdit1: the page number, centred and bold, with the thousands separator.
QSpinBox *pageBox(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("NumEdit1"));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    box->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    box->setGroupSeparatorShown(true);
    box->setRange(0, std::numeric_limits<int>::max());
    box->setValue(1);
    box->setToolTip(QStringLiteral("Ir para a página ..."));
    box->setFixedWidth(70);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    return box;
}

QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}
} // namespace

TCF_Preview7::TCF_Preview7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    buildLayout();
    PopupEscape::install(this);
    CF_Preview7 = this;
}

TCF_Preview7::~TCF_Preview7()
{
    cancelPreparation();
    sessionRun_.reset();
    if (CF_Preview7 == this)
        CF_Preview7 = nullptr;
}

void TCF_Preview7::buildLayout()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    QHBoxLayout *toolBar = buildToolBar();
    main->addWidget(ToolBar1);
    buildPages();
    main->addWidget(sidePanels, 1);
    findBar = new PreviewFindBar(ppViewer1, this);
    main->addWidget(findBar);
    buildStatusLine();
    main->addWidget(Panel1);
    buildPopupMenu();

    connectCommands();
    connectViewToggles();
    connectPageView();
    buildSidePanels(toolBar);
    buildZoomKeys();
    buildCopy();

    NumEdit1->installEventFilter(this);
    setFocusProxy(NumEdit1);
    setTabOrder(NumEdit1, AdrockComboBox1);
}

// ToolBar1, left to right: the command buttons, the divider, "Paginação" and
// "Zoom". Returns its layout (the side panels add their buttons to it).
QHBoxLayout *TCF_Preview7::buildToolBar()
{
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    auto *bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    buildCommandButtons();
    ToolButton7 = new QFrame(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFrameShape(QFrame::VLine);
    ToolButton7->setFrameShadow(QFrame::Sunken);
    buildPagingPanel();
    buildZoomPanel();

    for (QWidget *widget : std::initializer_list<QWidget *>{B_Sair, B_Imprime, saveButton, spreadsheetButton,
                                                            thumbnailsButton, ToolButton7, Panel2, Panel3})
        bar->addWidget(widget);
    bar->addStretch(1);
    return bar;
}

// Exit, print, save as PDF, save a spreadsheet (hidden until offered) and
// the thumbnails.
void TCF_Preview7::buildCommandButtons()
{
    B_Sair = toolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime = toolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), Glyphs::printer());
    saveButton = toolButton(ToolBar1, QStringLiteral("B_SalvarPdf"), QStringLiteral("PDF"),
                            QStringLiteral("Salvar em PDF"),
                            QIcon::fromTheme(support::heapText(QStringLiteral("document-save-as")),
                                             style()->standardIcon(QStyle::SP_DialogSaveButton)));
    spreadsheetButton = toolButton(ToolBar1, QStringLiteral("B_Planilha"), QStringLiteral("Planilha"),
                                   QStringLiteral("Salvar planilha"),
                                   QIcon::fromTheme(support::heapText(QStringLiteral("x-office-spreadsheet")),
                                                    style()->standardIcon(QStyle::SP_FileIcon)));
    spreadsheetButton->hide();
    thumbnailsButton = toolButton(ToolBar1, QStringLiteral("B_Miniaturas"), QStringLiteral("Miniaturas"),
                                  QStringLiteral("Miniaturas"),
                                  style()->standardIcon(QStyle::SP_FileDialogContentsView));
    thumbnailsButton->setCheckable(true);
}

// "Paginação": first and previous page, the page box, next and last page.
void TCF_Preview7::buildPagingPanel()
{
    QHBoxLayout *paging = nullptr;
    Panel2 = titledPanel(ToolBar1, QStringLiteral("Panel2"), QStringLiteral("Paginação"), paging);
    SpeedButton3 = speedButton(Panel2, QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"),
                               style()->standardIcon(QStyle::SP_MediaSkipBackward));
    SpeedButton4 = speedButton(Panel2, QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"),
                               style()->standardIcon(QStyle::SP_MediaSeekBackward));
    NumEdit1 = pageBox(Panel2);
    SpeedButton5 = speedButton(Panel2, QStringLiteral("SpeedButton5"), QStringLiteral("Próxima página"),
                               style()->standardIcon(QStyle::SP_MediaSeekForward));
    SpeedButton6 = speedButton(Panel2, QStringLiteral("SpeedButton6"), QStringLiteral("Última página"),
                               style()->standardIcon(QStyle::SP_MediaSkipForward));
    for (QWidget *widget :
         std::initializer_list<QWidget *>{SpeedButton3, SpeedButton4, NumEdit1, SpeedButton5, SpeedButton6})
        paging->addWidget(widget);
}

// "Zoom": the zoom list, and the continuous pages button.
void TCF_Preview7::buildZoomPanel()
{
    QHBoxLayout *zoom = nullptr;
    Panel3 = titledPanel(ToolBar1, QStringLiteral("Panel3"), QStringLiteral("Zoom"), zoom);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    AdrockComboBox1->setMinimumWidth(140);
    zoom->addWidget(AdrockComboBox1);
    // Continuous pages sit with the zoom: both say how the pages are shown.
    continuousButton = speedButton(Panel3, QStringLiteral("B_PaginasContinuas"), QStringLiteral("Páginas contínuas"),
                                   Glyphs::continuousPages());
    continuousButton->setCheckable(true);
    zoom->addWidget(continuousButton);
}

// The generation, the page view and the thumbnails beside it, in the
// splitter the other side panels join.
void TCF_Preview7::buildPages()
{
    // Made before the view, so a run still suspended is unwound (when the
    // window goes) while the view it feeds is there.
    preparation_ = new SteppedDriver(this);
    connect(preparation_, &SteppedDriver::finished, this, &TCF_Preview7::endPreparation);
    generation = new SteppedGeneration(this);
    ppViewer1 = new PageView(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomSetting(PageView::ZoomSetting::PageWidth);
    // A page stays readable beside the widest panels.
    ppViewer1->setMinimumWidth(240);
    sidePanels = new SidePanels(ppViewer1, this);
    thumbnails = new PageThumbnails(ppViewer1, this);
    thumbnails->hide();
    sidePanels->addPanel(thumbnails, SidePanels::Side::Left, QStringLiteral("thumbnails"),
                         PageThumbnails::pictureWidth + 50, PageThumbnails::pictureWidth + 50, 400);
}

// Panel1 under the pages, with L_Status.
void TCF_Preview7::buildStatusLine()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = L_Status->font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    status->addWidget(L_Status);
    // 15 pixels at least, and the whole height of a line of its bold text.
    Panel1->setFixedHeight(qMax(15, QFontMetrics(statusFont).height() + 2));
}

// PopupMenu1, the window's own menu; its shortcuts (and those of finding
// the next and the previous match) work anywhere in the window.
void TCF_Preview7::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem(PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"), Qt::CTRL | Qt::Key_P);
    savePdfAction = menuItem(PopupMenu1, QStringLiteral("SalvarPDF1"), QStringLiteral("Salvar PDF..."),
                             Qt::CTRL | Qt::Key_S);
    saveSpreadsheetAction = menuItem(PopupMenu1, QStringLiteral("SalvarPlanilha1"),
                                     QStringLiteral("Salvar planilha..."));
    saveSpreadsheetAction->setVisible(false);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = menuItem(PopupMenu1, QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                            Qt::CTRL | Qt::Key_G);
    Zoom1 = menuItem(PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"), Qt::CTRL | Qt::Key_Z);
    findAction = menuItem(PopupMenu1, QStringLiteral("Localizar1"), QStringLiteral("Localizar..."),
                          Qt::CTRL | Qt::Key_F);
    findNextAction = new QAction(QStringLiteral("Próxima ocorrência"), this);
    findNextAction->setObjectName(QStringLiteral("ProximaOcorrencia1"));
    findNextAction->setShortcut(QKeySequence(Qt::Key_F3));
    findPreviousAction = new QAction(QStringLiteral("Ocorrência anterior"), this);
    findPreviousAction->setObjectName(QStringLiteral("OcorrenciaAnterior1"));
    findPreviousAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    thumbnailsAction = menuItem(PopupMenu1, QStringLiteral("Miniaturas1"), QStringLiteral("Miniaturas"));
    thumbnailsAction->setCheckable(true);
    continuousAction = menuItem(PopupMenu1, QStringLiteral("PaginasContinuas1"), QStringLiteral("Páginas contínuas"));
    continuousAction->setCheckable(true);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = menuItem(PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"), Qt::Key_Escape);
    for (QAction *action : {Imprime1, savePdfAction, Irparapgina1, Zoom1, findAction, findNextAction,
                            findPreviousAction, thumbnailsAction, continuousAction, Sair1}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });
}

// The buttons and menu items to their handlers.
void TCF_Preview7::connectCommands()
{
    connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(B_Imprime); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(SpeedButton3); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(SpeedButton4); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(SpeedButton5); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(SpeedButton6); });
    connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    connect(Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(Irparapgina1); });
    connect(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(Zoom1); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });
    connect(savePdfAction, &QAction::triggered, this, [this] { savePdfClick(); });
    connect(saveButton, &QToolButton::clicked, this, [this] { savePdfClick(); });
    connect(saveSpreadsheetAction, &QAction::triggered, this, [this] { saveSpreadsheetClick(); });
    connect(spreadsheetButton, &QToolButton::clicked, this, [this] { saveSpreadsheetClick(); });
    connect(findAction, &QAction::triggered, this, [this] { openFind(); });
    connect(findNextAction, &QAction::triggered, this, [this] {
        if (findBar->isHidden())
            openFind();
        else
            findBar->findNext();
    });
    connect(findPreviousAction, &QAction::triggered, this, [this] {
        if (findBar->isHidden())
            openFind();
        else
            findBar->findPrevious();
    });
}

// The menu item and the tool button of the thumbnails show and hide them
// together; so do those of continuous pages. Both are remembered.
void TCF_Preview7::connectViewToggles()
{
    connect(thumbnailsAction, &QAction::toggled, this, [this](bool on) {
        thumbnails->setVisible(on);
        thumbnailsButton->setChecked(on);
        rememberView();
    });
    connect(thumbnailsButton, &QToolButton::toggled, thumbnailsAction, &QAction::setChecked);
    connect(continuousAction, &QAction::toggled, this, [this](bool on) {
        ppViewer1->setContinuous(on);
        continuousButton->setChecked(on);
        rememberView();
    });
    connect(continuousButton, &QToolButton::toggled, continuousAction, &QAction::setChecked);
}

// The zoom list and the view follow each other; the generation feeds the
// view, and its end is the window's too.
void TCF_Preview7::connectPageView()
{
    connect(ppViewer1, &PageView::zoomStepsRequested, this, [this](int steps) { zoomBySteps(steps); });
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this, [this] { AdrockComboBox1Change(AdrockComboBox1); });
    connect(ppViewer1, &PageView::pageChanged, this, [this] { ppViewer1PageChange(ppViewer1); });
    connect(ppViewer1, &PageView::statusChanged, this, [this] { ppViewer1StatusChange(ppViewer1); });
    connect(generation, &SteppedGeneration::started, ppViewer1, &PageView::startPages);
    connect(generation, &SteppedGeneration::ended, this, [this] {
        ppViewer1->endPages(generation->isComplete());
        generationEnded();
    });
}

// The parts of the report beside the pages, and the overview after them;
// a tool button and a menu item show and hide each, as the thumbnails.
void TCF_Preview7::buildSidePanels(QHBoxLayout *toolBar)
{
    outline = new ViewerOutline(ppViewer1, this);
    outlinePanel = new OutlinePanel(ppViewer1, outline, this);
    outlinePanel->hide();
    sidePanels->addPanel(outlinePanel, SidePanels::Side::Left, QStringLiteral("outline"), 280, 140, 600);
    overview = new DayOverview(ppViewer1, outline, this);
    overview->hide();
    connect(overview, &DayOverview::saveRequested, this, [this] { saveOverview(); });
    sidePanels->addPanel(overview, SidePanels::Side::Right, QStringLiteral("overview"), 400, 260, 900);

    const auto toggle = [&](QWidget *panel, const QString &name, const QString &caption, const QIcon &icon,
                            QAction *&action, QToolButton *&button) {
        button = toolButton(ToolBar1, QStringLiteral("B_") + name, caption, caption, icon);
        button->setCheckable(true);
        toolBar->insertWidget(toolBar->indexOf(ToolButton7), button);
        action = new QAction(caption, this);
        action->setObjectName(name + QStringLiteral("1"));
        action->setCheckable(true);
        PopupMenu1->insertAction(continuousAction, action);
        connect(action, &QAction::toggled, this, [panel, button](bool on) {
            panel->setVisible(on);
            button->setChecked(on);
        });
        connect(button, &QToolButton::toggled, action, &QAction::setChecked);
    };
    toggle(outlinePanel, QStringLiteral("Camaras"), QStringLiteral("Câmaras"),
           style()->standardIcon(QStyle::SP_FileDialogListView), outlineAction, outlineButton);
    toggle(overview, QStringLiteral("VisaoGeral"), QStringLiteral("Visão geral"), Glyphs::barChart(), overviewAction,
           overviewButton);
    conference = new CheckPanel(ppViewer1, outline, this);
    conference->hide();
    connect(conference, &CheckPanel::saveRequested, this, [this] { saveCheck(); });
    sidePanels->addPanel(conference, SidePanels::Side::Right, QStringLiteral("conference"), 340, 280, 700);
    toggle(conference, QStringLiteral("Conferencia"), QStringLiteral("Conferência"),
           style()->standardIcon(QStyle::SP_DialogApplyButton), conferenceAction, conferenceButton);
    setCheckSetup({});
    connect(conferenceAction, &QAction::toggled, this, [this](bool on) {
        if (!on)
            NumEdit1->setFocus(Qt::OtherFocusReason);
    });
}

// The zoom keys of every document viewer; Ctrl+= too, where + needs Shift.
void TCF_Preview7::buildZoomKeys()
{
    const auto key = [this](const QString &name, const QString &caption, const QList<QKeySequence> &keys) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    zoomInAction = key(QStringLiteral("AumentarZoom1"), QStringLiteral("Aumentar zoom"),
                       QKeySequence::keyBindings(QKeySequence::ZoomIn) << QKeySequence(Qt::CTRL | Qt::Key_Equal));
    zoomOutAction = key(QStringLiteral("DiminuirZoom1"), QStringLiteral("Diminuir zoom"),
                        QKeySequence::keyBindings(QKeySequence::ZoomOut));
    zoomResetAction = key(QStringLiteral("ZoomPadrao1"), QStringLiteral("Zoom padrão"),
                          {QKeySequence(Qt::CTRL | Qt::Key_0)});
    connect(zoomInAction, &QAction::triggered, this, [this] { zoomBySteps(1); });
    connect(zoomOutAction, &QAction::triggered, this, [this] { zoomBySteps(-1); });
    connect(zoomResetAction, &QAction::triggered, this, [this] { resetZoom(); });
}

// A text of the page selected (double-click, right click) goes to the
// clipboard with Ctrl+C or the menu's "Copiar".
void TCF_Preview7::buildCopy()
{
    copyAction = new QAction(QStringLiteral("Copiar"), this);
    copyAction->setObjectName(QStringLiteral("Copiar1"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WindowShortcut);
    copyAction->setVisible(false);
    PopupMenu1->insertAction(Imprime1, copyAction);
    addAction(copyAction);
    connect(ppViewer1, &PageView::selectionChanged, this,
            [this] { copyAction->setVisible(ppViewer1->hasSelection()); });
    connect(copyAction, &QAction::triggered, this, [this] {
        if (ppViewer1->copySelection())
            L_Status->setText(QStringLiteral("Copiado: %1").arg(ppViewer1->selectedText()));
    });
}

void TCF_Preview7::guarded(const std::function<void()> &action)
{
    runGuarded(action, this);
}

void TCF_Preview7::Execute(Report *report)
{
    Execute(report, {}, {});
}

bool TCF_Preview7::Execute(Report *report, std::function<bool()> prepare, std::function<void()> nothingFound)
{
    generation->setReport(report);
    prepare_ = std::move(prepare);
    nothingFound_ = std::move(nothingFound);
    prepared_ = !prepare_;
    placeWindow();
    // A session closed on purpose meanwhile (DBSyncXE, LibExit) stops the
    // run first, while the session can still cancel what it waits for.
    if (DbConnection *connection = SessionRun::libraryConnection())
        connect(connection, &DbConnection::closing, this, [this] { stopForClosingSession(); });
    // Statements run while the window is shown wait without blocking it.
    RunServerWait wait;
    const ServerWait::Scope waiting(&wait);
    // The window may be deleted during exec(), or hidden without done() (its
    // owner closed by code): its runs stop here, while what they read is
    // still there, and nothing is left parked on the session.
    const QPointer<TCF_Preview7> self(this);
    exec();
    if (!self)
        return false;
    stopForClosingSession();
    return ppViewer1->isComplete();
}

// Maximised on the screen of the window it was opened from; restored, it
// stands where it was left, or centred there at a size to work with.
void TCF_Preview7::placeWindow()
{
    const QRect kept = PreviewSettings::windowGeometry();
    const QRect free = WindowPlacement::activeScreen(this)->availableGeometry();
    QRect place;
    if (kept.isValid() && free.contains(kept.center()))
        place = kept.intersected(free);
    else
        place = WindowPlacement::centred(kept.isValid() ? kept.size() : free.size() * 4 / 5, this);
    setGeometry(place);
    normalPlace_ = place;
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Where the window stands restored, followed as the operator moves it.
void TCF_Preview7::followNormalPlace()
{
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        normalPlace_ = geometry();
}

void TCF_Preview7::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    followNormalPlace();
}

void TCF_Preview7::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    followNormalPlace();
}

void TCF_Preview7::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        followNormalPlace();
}

bool TCF_Preview7::isPreparing() const
{
    return preparation_->isActive();
}

void TCF_Preview7::setSpreadsheetExport(SpreadsheetExport spreadsheet)
{
    spreadsheet_ = std::move(spreadsheet);
    spreadsheetButton->setVisible(bool(spreadsheet_));
    saveSpreadsheetAction->setVisible(bool(spreadsheet_));
}

void TCF_Preview7::setCheckSetup(const CheckSetup &setup)
{
    conference->setSetup(setup);
    conferenceButton->setVisible(conference->isAvailable());
    conferenceAction->setVisible(conference->isAvailable());
}

void TCF_Preview7::startPreparation()
{
    if (prepared_ || preparation_->isActive())
        return;
    L_Status->setText(QStringLiteral("Consultando o banco de dados..."));
    findBar->setWaitingForPages(true);
    beginSessionRun();
    // The first statement goes out once the window has shown its status.
    preparation_->start([this](SteppedRun &) { prepared_ = prepare_(); });
}

void TCF_Preview7::cancelPreparation()
{
    if (!preparation_->isActive() || preparation_->isInSlice())
        return;
    if (!preparation_->hasBegun()) {
        // Nothing was sent yet.
        preparation_->drop();
        closeWindowWithoutPages();
        return;
    }
    // Resumed without an answer, the waiting statement is cancelled on the
    // server and the run unwinds; endPreparation follows.
    preparation_->unwind();
}

void TCF_Preview7::beginSessionRun()
{
    // Any run before it is over by now.
    sessionRun_.reset();
    sessionRun_ = std::make_unique<SessionRun>();
}

void TCF_Preview7::stopForClosingSession()
{
    if (preparation_->isActive()) {
        cancelPreparation();
        return;
    }
    if (generation->isRunning())
        generation->cancel();
}

void TCF_Preview7::showIncompleteRun(const QString &why)
{
    // Nothing of a run that did not end may be saved, printed or looked at
    // as if it were the report: the next action runs it all again.
    sessionRun_.reset();
    Executed = false;
    if (prepare_)
        prepared_ = false;
    ppViewer1->clearPages();
    L_Status->setText(why);
}

void TCF_Preview7::endPreparation(const std::exception_ptr &error)
{
    findBar->setWaitingForPages(false);
    if (error || !prepared_) {
        sessionRun_.reset();
        bool cancelled = false;
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const support::GenerationCancelled &) {
            cancelled = true;
        } catch (...) {}
        if (!cancelled && error)
            guarded([error] { std::rethrow_exception(error); });
        else if (!cancelled && nothingFound_)
            guarded(nothingFound_);
        closeWindowWithoutPages();
        return;
    }
    startGeneration();
}

void TCF_Preview7::closeWindowWithoutPages()
{
    sessionRun_.reset();
    prepared_ = false;
    printWhenDone_ = false;
    saveWhenDone_ = false;
    spreadsheetWhenDone_ = false;
    closeWhenStopped_ = false;
    if (isVisible())
        QDialog::done(QDialog::Rejected);
}

void TCF_Preview7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow(this);
}

void TCF_Preview7::FormShow(QObject *)
{
    Executed = false;
    enteredSinceShow_ = false;
    // The view as the user left it last time; the first time, page width
    // (the first zoom item), one page at a time, no thumbnails.
    const PreviewView remembered = PreviewSettings::view();
    restoringView_ = true;
    {
        const QSignalBlocker block(AdrockComboBox1);
        AdrockComboBox1->setCurrentIndex(qMax(0, AdrockComboBox1->findText(remembered.zoomItem)));
    }
    openingZoomItem_ = AdrockComboBox1->currentText();
    applyZoomItem();
    thumbnailsAction->setChecked(remembered.thumbnails);
    continuousAction->setChecked(remembered.continuous);
    restoringView_ = false;
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
    // The focus arrives only once the window is active; make sure the first
    // entry happens even where the platform activates windows late.
    QTimer::singleShot(0, this, [this] {
        if (!enteredSinceShow_ && isVisible()) {
            enteredSinceShow_ = true;
            NumEdit1->setFocus(Qt::OtherFocusReason);
            NumEdit1Enter(NumEdit1);
        }
    });
}

void TCF_Preview7::NumEdit1Enter(QObject *)
{
    if (Executed || generation->isRunning())
        return;
    startGeneration();
}

void TCF_Preview7::startGeneration()
{
    if (!prepared_) {
        // The statements come first; the generation follows them.
        startPreparation();
        return;
    }
    closeWhenStopped_ = false;
    if (!sessionRun_)
        beginSessionRun();
    guarded([this] { generation->start(*ppViewer1); });
    if (!generation->isRunning())
        sessionRun_.reset();
}

void TCF_Preview7::generationEnded()
{
    sessionRun_.reset();
    if (ppViewer1->isComplete()) {
        Executed = true;
        if (printWhenDone_) {
            printWhenDone_ = false;
            printPages();
        }
        if (saveWhenDone_) {
            saveWhenDone_ = false;
            savePdf();
        }
        if (spreadsheetWhenDone_) {
            spreadsheetWhenDone_ = false;
            saveSpreadsheet();
        }
        return;
    }
    printWhenDone_ = false;
    saveWhenDone_ = false;
    spreadsheetWhenDone_ = false;
    if (closeWhenStopped_) {
        closeWhenStopped_ = false;
        QDialog::done(QDialog::Rejected);
        return;
    }
    // A failed or stopped generation: its pages go, the error goes to the
    // error display, and the next entry into the page box runs it all again.
    showIncompleteRun(generation->error()
                          ? QStringLiteral("O relatório não foi gerado por inteiro: a geração falhou. Ctrl+G gera o "
                                           "relatório de novo.")
                          : QStringLiteral("O relatório não foi gerado por inteiro: a geração foi interrompida. "
                                           "Ctrl+G gera o relatório de novo."));
    if (const std::exception_ptr error = generation->error())
        guarded([error] { std::rethrow_exception(error); });
}

void TCF_Preview7::done(int result)
{
    // The check's last reads go to disk first, or the operator chooses to
    // lose them.
    if (!conference->mayCloseWindow())
        return;
    if (preparation_->isActive()) {
        closeWhenStopped_ = true;
        cancelPreparation();
        return;
    }
    if (generation->isRunning()) {
        // Stops the generation first; the window closes when it has stopped.
        closeWhenStopped_ = true;
        generation->cancel();
        return;
    }
    if (isVisible() && normalPlace_.isValid())
        PreviewSettings::saveWindowGeometry(normalPlace_);
    QDialog::done(result);
}

void TCF_Preview7::NumEdit1Exit(QObject *)
{
    guarded([this] {
        NumEdit1->interpretText();
        bool ok = false;
        const int page = NumEdit1->cleanText().remove(NumEdit1->locale().groupSeparator()).toInt(&ok);
        ppViewer1->gotoPage(ok ? page : NumEdit1->value());
    });
}

void TCF_Preview7::NumEdit1KeyDown(QObject *, QKeyEvent *event)
{
    QScrollBar *vertical = ppViewer1->verticalScrollBar();
    QScrollBar *horizontal = ppViewer1->horizontalScrollBar();
    const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(NumEdit1);
        break;
    case Qt::Key_PageUp:
        // Continuous pages scroll across their edges; a single page turns
        // at its top.
        if (ppViewer1->isContinuous() || vertical->value() != 0) {
            vertical->setValue(vertical->value() - 10 * vertical->singleStep());
        } else {
            ppViewer1->priorPage();
            vertical->setValue(vertical->maximum());
        }
        break;
    case Qt::Key_PageDown:
        if (!ppViewer1->isContinuous() && vertical->value() >= vertical->maximum()) {
            ppViewer1->nextPage();
            vertical->setValue(0);
        } else {
            vertical->setValue(vertical->value() + 10 * vertical->singleStep());
        }
        break;
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            vertical->setValue(vertical->maximum());
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            vertical->setValue(0);
        break;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + horizontal->singleStep());
        break;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - vertical->singleStep());
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + vertical->singleStep());
        break;
    default:
        break;
    }
}

bool TCF_Preview7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NumEdit1) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Coming back to the window (after a message box or a menu) is
            // not a new entry into the box.
            const bool reactivation = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
            if (!(reactivation && enteredSinceShow_)) {
                enteredSinceShow_ = true;
                QTimer::singleShot(0, this, [this] { NumEdit1Enter(NumEdit1); });
            }
            break;
        }
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                NumEdit1Exit(NumEdit1);
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            NumEdit1KeyDown(NumEdit1, key);
            // The box would step its value with these keys; the page change
            // already updates it.
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return true;
            default:
                break;
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // The box's own undo (Ctrl+Z) must not hide the window's shortcuts.
            auto *key = static_cast<QKeyEvent *>(event);
            const QKeySequence pressed(key->keyCombination());
            for (QAction *action : actions()) {
                if (action->isEnabled() && action->isVisible() && action->shortcuts().contains(pressed)) {
                    event->ignore();
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Preview7::SpeedButton3Click(QObject *)
{
    ppViewer1->firstPage();
}
void TCF_Preview7::SpeedButton4Click(QObject *)
{
    ppViewer1->priorPage();
}
void TCF_Preview7::SpeedButton5Click(QObject *)
{
    ppViewer1->nextPage();
}
void TCF_Preview7::SpeedButton6Click(QObject *)
{
    ppViewer1->lastPage();
}

void TCF_Preview7::ppViewer1PageChange(QObject *)
{
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange(QObject *)
{
    L_Status->setText(ppViewer1->statusText());
}

void TCF_Preview7::AdrockComboBox1Change(QObject *)
{
    applyZoomItem();
    rememberView();
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::applyZoomItem()
{
    const QString item = AdrockComboBox1->currentText();
    if (item == QStringLiteral("Largura da Página")) {
        ppViewer1->setZoomSetting(PageView::ZoomSetting::PageWidth);
    } else if (item == QStringLiteral("Página Inteira")) {
        ppViewer1->setZoomSetting(PageView::ZoomSetting::WholePage);
    } else if (item == QStringLiteral("Tamanho Normal")) {
        ppViewer1->setZoomPercentage(100);
    } else if (item.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const int percent = item.chopped(1).toInt(&ok);
        if (ok)
            ppViewer1->setZoomPercentage(percent);
    }
}

// Ctrl+wheel: the next percentage of the zoom list above (or below) the zoom
// shown, one item per notch, as if chosen in the list.
void TCF_Preview7::zoomBySteps(int steps)
{
    // The percentages of the list, smallest first, with their items.
    std::map<int, int> items;
    for (int i = 0; i < AdrockComboBox1->count(); ++i) {
        const QString item = AdrockComboBox1->itemText(i);
        bool ok = false;
        const int percent = item.endsWith(QLatin1Char('%')) ? item.chopped(1).toInt(&ok) : 0;
        if (ok)
            items.emplace(percent, i);
    }
    int current = ppViewer1->zoomPercentage();
    int chosen = -1;
    for (; steps > 0; --steps) {
        const auto larger = items.upper_bound(current);
        if (larger == items.end())
            break;
        current = larger->first;
        chosen = larger->second;
    }
    for (; steps < 0; ++steps) {
        auto smaller = items.lower_bound(current);
        if (smaller == items.begin())
            break;
        --smaller;
        current = smaller->first;
        chosen = smaller->second;
    }
    if (chosen >= 0)
        AdrockComboBox1->setCurrentIndex(chosen);
}

void TCF_Preview7::resetZoom()
{
    AdrockComboBox1->setCurrentIndex(qMax(0, AdrockComboBox1->findText(openingZoomItem_)));
}

void TCF_Preview7::rememberView()
{
    if (restoringView_)
        return;
    PreviewSettings::saveView(
        {AdrockComboBox1->currentText(), thumbnailsAction->isChecked(), continuousAction->isChecked()});
}

void TCF_Preview7::B_ImprimeClick(QObject *)
{
    if (!Executed) {
        // Prints as soon as the last page is made.
        printWhenDone_ = true;
        if (!generation->isRunning())
            startGeneration();
        return;
    }
    printPages();
}

void TCF_Preview7::printPages()
{
    guarded([this] {
        ReportPrinting::printPages(*generation->report(), ppViewer1->pageModel(), ppViewer1->absolutePageNo(), this);
    });
}

void TCF_Preview7::savePdfClick()
{
    if (!Executed) {
        // Saves as soon as the last page is made.
        saveWhenDone_ = true;
        if (!generation->isRunning())
            startGeneration();
        return;
    }
    savePdf();
}

void TCF_Preview7::saveSpreadsheetClick()
{
    if (!spreadsheet_)
        return;
    if (!Executed) {
        // The rows are all read once the last page is made.
        spreadsheetWhenDone_ = true;
        if (!generation->isRunning())
            startGeneration();
        return;
    }
    saveSpreadsheet();
}

void TCF_Preview7::saveSpreadsheet()
{
    const QString path = askSavePath(QStringLiteral("Salvar planilha"), QStringLiteral("xlsx"),
                                     QStringLiteral("Planilhas do Excel (*.xlsx)"));
    if (!path.isEmpty())
        saveTo(path, [this, path] { spreadsheet_.write(path); });
}

void TCF_Preview7::saveCheck()
{
    const QString path = askSavePath(QStringLiteral("Salvar conferência"), QStringLiteral("xlsx"),
                                     QStringLiteral("Planilhas do Excel (*.xlsx)"), conference->suggestedName());
    if (!path.isEmpty())
        saveTo(path, [this, path] { conference->writeSpreadsheet(path); });
}

void TCF_Preview7::saveOverview()
{
    const QString path = askSavePath(QStringLiteral("Salvar imagem"), QStringLiteral("png"),
                                     QStringLiteral("Imagens PNG (*.png)"));
    if (!path.isEmpty())
        saveTo(path, [this, path] { overview->savePicture(path); });
}

void TCF_Preview7::savePdf()
{
    const Report *report = generation->report();
    if (!report || ppViewer1->pageModel().isEmpty())
        return;
    const QString path = askSavePath(QStringLiteral("Salvar em PDF"), QStringLiteral("pdf"),
                                     QStringLiteral("Documentos PDF (*.pdf)"));
    if (!path.isEmpty())
        saveTo(path, [this, report, path] { report->writePdf(ppViewer1->pageModel(), path); });
}

// The file dialog of every save: the name proposed is the window's (with the
// file's extension), in the folder last saved in. Empty when cancelled.
QString TCF_Preview7::askSavePath(const QString &caption, const QString &extension, const QString &filter,
                                  const QString &proposed)
{
    QString name = proposed.isEmpty() ? saveName : proposed;
    if (name.isEmpty()) {
        const Report *report = generation->report();
        name = !report ? windowTitle() : report->documentTitle().isEmpty() ? report->name() : report->documentTitle();
    }
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The folder last saved in, as long as it is there.
    QString folder = PreviewSettings::saveFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suffix = QLatin1Char('.') + extension;
    QString path = QFileDialog::getSaveFileName(this, caption, QDir(folder).filePath(name + suffix), filter);
    if (!path.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

// Writes a file the dialog named; the status line says where it went.
void TCF_Preview7::saveTo(const QString &path, const std::function<void()> &write)
{
    if (!runGuarded(write, this))
        return;
    PreviewSettings::saveSaveFolder(QFileInfo(path).absolutePath());
    L_Status->setText(QStringLiteral("Salvo em %1").arg(QDir::toNativeSeparators(path)));
}

void TCF_Preview7::openFind()
{
    findBar->open();
}

void TCF_Preview7::B_SairClick(QObject *)
{
    close();
}
void TCF_Preview7::Imprime1Click(QObject *)
{
    B_Imprime->click();
}
void TCF_Preview7::Sair1Click(QObject *)
{
    // The first Esc closes the panel it is pressed in (the check's, the
    // find bar), the next ones the other, then the window (a list or a menu
    // open closes on its own first: PopupEscape).
    if (conference->isVisible() && (conference->isAncestorOf(focusWidget()) || findBar->isHidden())) {
        conferenceAction->setChecked(false);
        return;
    }
    if (findBar->isVisible()) {
        findBar->close();
        NumEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    B_Sair->click();
}
void TCF_Preview7::Irparapgina1Click(QObject *)
{
    const bool alreadyThere = NumEdit1->hasFocus();
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
    // Asked for while in the box already (after a run that did not end), it
    // counts as an entry too.
    if (alreadyThere)
        NumEdit1Enter(NumEdit1);
}
void TCF_Preview7::Zoom1Click(QObject *)
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}
