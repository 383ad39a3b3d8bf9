/*
 * Runs the filter form of the chilling-room mapping report: it builds its controls in code, fills
 * the production-line list each time the program shows it, and lets the operator fill three memos
 * (destinations, lots, rooms) by hand or through a multi-select search dialog. The form owns the
 * data sets (data_), a run object bound to them (run_) and, created on first use, the report
 * template over the same data sets. "Visualiza" checks the date and memo lines, then opens a
 * preview window that prepares the data and generates the pages while shown. "Imprime" prepares
 * the data behind a waiting box and then prints. The template must be destroyed before the data
 * sets it reads.
 */
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include "C_PesquisaGlobal7Report.h"
#include "DbHelpers.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "R08Spreadsheet.h"
#include "R08Sql.h"
#include "R08Template.h"
#include "R08Widgets.h"
#include "Report.h"
#include "SessionRun.h"
#include "ReportPrinting.h"
#include "WaitingRun.h"
#include "SharedSearchDialog.h"

#include "PageView.h"
#include "R08Check.h"
#include "R08Overview.h"
#include "U_Preview7.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

using reportengine::DeviceType;
using reportengine::Report;

namespace {
// Compared with the key codes the memos report through keyDown: F3 in a memo runs the same search
// as the button beside it.
const int kF3 = Qt::Key_F3; // virtual-key 114

// Creates a named child caption label at a fixed geometry; right-aligned and vertically centred by
// default, so captions end just before the editors at x 106.
QLabel *label(const QString &name, const QString &caption, QWidget *parent, const QRect &geometry,
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(align);
    return l;
}

// The status label beside a memo: bold navy plain text starting as "<Todas>". The memo exit
// handlers later set it to the placeholder or clear it, and plain text keeps a "<...>" caption
// from being read as markup.
QLabel *navyLabel(const QString &name, QWidget *parent, const QRect &geometry)
{
    QLabel *l = label(name, QStringLiteral("<Todas>"), parent, geometry, Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(pal);
    return l;
}

// An SQL string literal: the text between single quotes, inner quotes doubled.
QString quoted(const QString &text)
{
    QString v = text;
    // For example, the text a'b becomes 'a''b'.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
} // namespace

// run_ is built over *data_ in the initializer list, so this relies on data_ being declared before
// run_; members are initialized in declaration order, not in list order.
TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(QWidget *owner)
    : TCF_Print_Form7(owner), data_(std::make_unique<R08DataSets>()), run_(*data_)
{
    setObjectName(QStringLiteral("F_RMapeamentoCamaraResfriamentoV6"));
    setWindowTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    buildControls();
    // Sized to hold the last control, the signatures check box at y 346 with height 17, with
    // margin.
    setClientSize(508, 435);
    // "&Imprime" runs the same handler as "&Visualiza"; the sender tells them apart.
    EventoImprimeFilho = [this](QObject *sender) { B_VisualizaClick(sender); };
}

TF_RMapeamentoCamaraResfriamentoV6::~TF_RMapeamentoCamaraResfriamentoV6()
{
    // Closing the window must not run handlers over data already released
    // (leaving a memo or the line list while the children are torn down).
    for (QObject *control : std::initializer_list<QObject *>{DBLookupComboBoxLinha, edtDestinos, edtLote, edtCamara})
        control->disconnect(this);
    // The template reads the data sets: release it first.
    report_.reset();
}

// Fixed layout: captions at x 8 and 92 wide, editors at x 106; the line and date rows sit at y 18
// and 48, the memo rows 80 pixels apart from y 78, and the check boxes at y 322 and 346.
void TF_RMapeamentoCamaraResfriamentoV6::buildControls()
{
    QWidget *client = ClientPanel();
    const int labelX = 8, labelW = 92, editX = 106;

    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Linha Produção"), client, QRect(labelX, 18, labelW, 21));
    DBLookupComboBoxLinha = new R08LookupComboBox(client);
    DBLookupComboBoxLinha->setObjectName(QStringLiteral("DBLookupComboBoxLinha"));
    DBLookupComboBoxLinha->setGeometry(editX, 18, 353, 21);

    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Data do Abate"), client, QRect(labelX, 48, labelW, 21));
    cxDateEditDataAbate = new R08DateEdit(client);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setGeometry(editX, 48, 100, 21);

    // One memo row: caption, an 81 by 72 memo, a 23 by 22 search button just right of it, and the
    // status label further right, 4 pixels lower. The widgets are handed back through the
    // reference parameters into the form's member pointers.
    auto memoRow = [&](int y, const QString &lblName, const QString &caption, const QString &memoName,
                       const QString &btnName, const QString &textName, QLabel *&lbl, R08Memo *&memo, QToolButton *&btn,
                       QLabel *&text) {
        lbl = label(lblName, caption, client, QRect(labelX, y, labelW, 21));
        memo = new R08Memo(client);
        memo->setObjectName(memoName);
        memo->setGeometry(editX, y, 81, 72);
        btn = new QToolButton(client);
        btn->setObjectName(btnName);
        btn->setAutoRaise(true); // flat speed button
        btn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        btn->setToolTip(QStringLiteral("Pesquisar (F3)"));
        // Kept out of the tab chain; from the keyboard the search is reached with F3 in the memo.
        btn->setFocusPolicy(Qt::NoFocus);
        btn->setGeometry(editX + 84, y, 23, 22);
        text = navyLabel(textName, client, QRect(editX + 112, y + 4, 200, 16));
    };
    memoRow(78, QStringLiteral("lblDestino"), QStringLiteral("Habilitação"), QStringLiteral("edtDestinos"),
            QStringLiteral("b_pesquisaDestino"), QStringLiteral("lblDestinos"), lblDestino, edtDestinos,
            b_pesquisaDestino, lblDestinos);
    memoRow(158, QStringLiteral("lblLote"), QStringLiteral("Lote"), QStringLiteral("edtLote"),
            QStringLiteral("btnLote"), QStringLiteral("txtLote"), lblLote, edtLote, btnLote, txtLote);
    memoRow(238, QStringLiteral("lblCamara"), QStringLiteral("Câmara"), QStringLiteral("edtCamara"),
            QStringLiteral("btnCamara"), QStringLiteral("txtCamara"), lblCamara, edtCamara, btnCamara, txtCamara);

    chkExibirConformePara = new QCheckBox(QStringLiteral("Exibir Conforme Para"), client);
    chkExibirConformePara->setObjectName(QStringLiteral("chkExibirConformePara"));
    chkExibirConformePara->setGeometry(editX, 322, 200, 17);
    // Conforme Para starts checked; the signatures box starts unchecked.
    chkExibirConformePara->setChecked(true);
    chkExibirAssinatura = new QCheckBox(QStringLiteral("Exibir Assinaturas"), client);
    chkExibirAssinatura->setObjectName(QStringLiteral("chkExibirAssinatura"));
    chkExibirAssinatura->setGeometry(editX, 346, 200, 17);

    // Tab order: line, date, destinations, lots, rooms, the two check boxes.
    QWidget::setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    QWidget::setTabOrder(cxDateEditDataAbate, edtDestinos);
    QWidget::setTabOrder(edtDestinos, edtLote);
    QWidget::setTabOrder(edtLote, edtCamara);
    QWidget::setTabOrder(edtCamara, chkExibirConformePara);
    QWidget::setTabOrder(chkExibirConformePara, chkExibirAssinatura);

    // Every handler runs inside the guard: errors are shown, never thrown at Qt.
    auto guarded = [this](auto fn) { return [this, fn]() { runGuarded([&] { fn(); }, this); }; };
    connect(DBLookupComboBoxLinha, &R08LookupComboBox::closeUp, this,
            guarded([this] { DBLookupComboBoxLinhaCloseUp(DBLookupComboBoxLinha); }));
    // Not guarded, and it runs on every index change; while FormShow fills the list the box's
    // signals are blocked, so it does not run then.
    connect(DBLookupComboBoxLinha, &QComboBox::currentIndexChanged, this, [this] { syncLineRow(); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            guarded([this] { b_pesquisaDestinoClick(b_pesquisaDestino); }));
    connect(btnLote, &QToolButton::clicked, this, guarded([this] { btnLoteClick(btnLote); }));
    connect(btnCamara, &QToolButton::clicked, this, guarded([this] { btnCamaraClick(btnCamara); }));
    connect(edtDestinos, &R08Memo::exited, this, guarded([this] { edtDestinosExit(edtDestinos); }));
    connect(edtLote, &R08Memo::exited, this, guarded([this] { edtLoteExit(edtLote); }));
    connect(edtCamara, &R08Memo::exited, this, guarded([this] { edtCamaraExit(edtCamara); }));
    // These handlers take the key and modifiers, so they are written out: the guarded helper only
    // wraps handlers without arguments.
    connect(edtDestinos, &R08Memo::keyDown, this, [this](int key, Qt::KeyboardModifiers m) {
        runGuarded([&] { edtDestinosKeyDown(edtDestinos, key, m); }, this);
    });
    connect(edtLote, &R08Memo::keyDown, this,
            [this](int key, Qt::KeyboardModifiers m) { runGuarded([&] { edtLoteKeyDown(edtLote, key, m); }, this); });
    connect(edtCamara, &R08Memo::keyDown, this, [this](int key, Qt::KeyboardModifiers m) {
        runGuarded([&] { edtCamaraKeyDown(edtCamara, key, m); }, this);
    });
}

// Only a show requested by the program (not one the window system reports as spontaneous, such as
// a restore) reloads the form. So each show resets the date to today and refills the line list.
void TF_RMapeamentoCamaraResfriamentoV6::showEvent(QShowEvent *event)
{
    TCF_Print_Form7::showEvent(event);
    if (!event->spontaneous()) {
        runGuarded([this] { FormShow(); }, this);
        // The first control of the tab order: where an operator starts.
        DBLookupComboBoxLinha->setFocus(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------------------
// Production line and date

void TF_RMapeamentoCamaraResfriamentoV6::FormShow()
{
    cxDateEditDataAbate->setDate(QDate::currentDate());

    data_->openLinhaProducao();
    DataSet *cds = data_->cds_LinhaProducao;
    {
        // The blocker keeps currentIndexChanged from reaching syncLineRow while rows are added and
        // the list is cleared.
        const QSignalBlocker block(DBLookupComboBoxLinha);
        DBLookupComboBoxLinha->clear();
        for (cds->first(); !cds->eof(); cds->next())
            DBLookupComboBoxLinha->addItem(cds->fieldByName(QStringLiteral("descricao"))->asString(),
                                           cds->fieldByName(QStringLiteral("id_linha_producao"))->asFloat());
        // Moves the data set back to its first row, which matches index 0 selected next; an empty
        // list selects nothing (-1).
        cds->first();
        DBLookupComboBoxLinha->setCurrentIndex(cds->isEmpty() ? -1 : 0);
    }

    // The design-time texts (not the queries' current ones: a form shown
    // again after a run would otherwise keep the last run's room list).
    data_->sqlResumoOriginal = r08sql::resumo();
    data_->sqlClassificadoOriginal = r08sql::classificado();

    // Without a line the company parameters are read with a null company code; a line chosen later
    // rereads them with the EmissionDate option instead.
    run_.readCompanyParameters(cds->isEmpty() ? QVariant() : cds->value(QStringLiteral("codigo_empresa")),
                               R08Run::CompanyParameters::WithBandFlag);
}

// With nothing selected (index -1) the item data is invalid and the key is 0.0.
double TF_RMapeamentoCamaraResfriamentoV6::lineKeyValue() const
{
    const QVariant v = DBLookupComboBoxLinha->currentData();
    return v.isValid() ? v.toDouble() : 0.0;
}

void TF_RMapeamentoCamaraResfriamentoV6::syncLineRow()
{
    // The list's current row follows the line shown in the box.
    DataSet *cds = data_->cds_LinhaProducao;
    const int index = DBLookupComboBoxLinha->currentIndex();
    // The bounds check leaves the row unchanged for index -1 or for an index past the data set's
    // rows.
    if (cds->isOpen() && index >= 0 && index < cds->recordCount())
        cds->setRecNo(index);
}

// closeUp arrives queued after the list hides, so the index is already the chosen line; syncing
// first makes codigo_empresa below come from that line's row.
void TF_RMapeamentoCamaraResfriamentoV6::DBLookupComboBoxLinhaCloseUp(QObject *)
{
    syncLineRow();
    DataSet *cds = data_->cds_LinhaProducao;
    run_.readCompanyParameters(cds->isOpen() && !cds->isEmpty() ? cds->value(QStringLiteral("codigo_empresa"))
                                                                : QVariant(),
                               R08Run::CompanyParameters::EmissionDate);
}

// Goes into the search statements unquoted, so it is built only from the data set's number:
// asFloat truncated to a whole number, such as 12.0 giving "12", or "0" with no line.
QString TF_RMapeamentoCamaraResfriamentoV6::companyNumber() const
{
    DataSet *cds = data_->cds_LinhaProducao;
    if (!cds->isOpen() || cds->isEmpty())
        return QStringLiteral("0");
    // A whole number from the database, never operator text.
    return QString::number(qint64(cds->fieldByName(QStringLiteral("codigo_empresa"))->asFloat()));
}

// ---------------------------------------------------------------------------
// Search texts

QString TF_RMapeamentoCamaraResfriamentoV6::destinationSearchSql() const
{
    // Fixed text with no operator input: destinations of type 'P', except those whose code is
    // listed in zovek.clausula_in under key 3, in priority order.
    return QStringLiteral(
        "select 0 SEL,\n"
        "       d.sigla \"Destino\",\n"
        "       d.descricao \"Descrição\",\n"
        "       d.ativo\n"
        "  from zovek_pec.destino_abate d\n"
        " where d.tipo_destino = 'P'\n"
        "   and not exists (select 1 from zovek.clausula_in c where c.chave = 3 and c.caracter = d.sigla)\n"
        " order by prioridade");
}

// %1 is the company number, unquoted; %2 is the slaughter date as a quoted literal. Rooms listed
// under key 1 of zovek.clausula_in are left out, and only rooms with a warehouse address of that
// company and an opening record for that date are kept.
QString TF_RMapeamentoCamaraResfriamentoV6::roomSearchSql() const
{
    // An empty editor gives the empty date's text, as the date format writes it.
    const QDate d = cxDateEditDataAbate->date();
    const QString date = (d.isValid() ? d : R08DateEdit::emptyValue()).toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral(
               "SELECT 0 SEL,\n"
               "       C.CODIGO_CAMARA \"Código\",\n"
               "       C.DESCRICAO \"Descrição\",\n"
               "       C.ATIVO\n"
               "  FROM ZOVEK_MAT.CAMARA C\n"
               " WHERE C.TIPO_CAMARA = 'C'\n"
               "   AND C.CODIGO_CAMARA NOT IN (SELECT NUMERO FROM ZOVEK.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
               "   AND EXISTS (SELECT 1\n"
               "                 FROM ZOVEK_MAT.ENDERECO_ALMOXARIFADO E\n"
               "                 JOIN ZOVEK_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO\n"
               "                WHERE E.ID_CAMARA = C.ID_CAMARA\n"
               "                  AND A.CODIGO_EMPRESA = %1)\n"
               "  AND EXISTS (SELECT 1  \n"
               "                FROM ZOVEK_PEC.HISTORICO_ABERTURA_CAMARA H \n"
               "               WHERE H.ID_CAMARA   =  C.ID_CAMARA  \n"
               "                 AND H.DATA_ABATE  =  %2)\n"
               " ORDER BY C.CODIGO_CAMARA ASC   ")
        .arg(companyNumber(), quoted(date));
}

// Both callers have already required a non-empty, real date (btnLoteClick checks isEmpty, then
// requireRealDate), so date() is valid here. Lots numbered under key 4 of zovek.clausula_in are
// left out.
QString TF_RMapeamentoCamaraResfriamentoV6::lotSearchSql() const
{
    // The date as the editor shows it (it was checked to be a date).
    const QString date = cxDateEditDataAbate->date().toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral(
               "select 0 SEL,\n"
               "       l.sequencia \"Sequência\",\n"
               "       concat('( ', l.sequencia, ' )', pkg_lote_abate.nome_pecuarista_lote(l.id_lote_abate),\n"
               "              ' - ', pkg_lote_abate.propriedade_rural_lote(l.id_lote_abate)) \"Propriedade Rural\"\n"
               "  from zovek_pec.lote_abate l\n"
               "  join zovek_pec.ordem_compra_gado o on o.id_ordem_compra_gado = l.id_ordem_compra_gado\n"
               " where o.codigo_empresa = %1\n"
               "   and l.data =  %2\n"
               "   and not exists (select 1 from zovek.clausula_in c where c.chave = 4 and c.numero = l.sequencia) \n"
               " order by l.sequencia ")
        .arg(companyNumber(), quoted(date));
}

// ---------------------------------------------------------------------------
// Search buttons

TF_PesquisaGlobal7Report *TF_RMapeamentoCamaraResfriamentoV6::searchDialog()
{
    // The shared dialog is used when one is set. Otherwise the form's own is created once, as its
    // child, so it goes with the form, and is reused for later searches.
    if (F_PesquisaGlobal7Report)
        return F_PesquisaGlobal7Report;
    // Outside the library (tests, tools) the form brings its own dialog.
    if (!ownSearch_) {
        ownSearch_ = new TF_PesquisaGlobal7Report(this);
        ownSearch_->setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    }
    return ownSearch_;
}

// An empty editor passes; only a text that is no date stops the caller. The warning is shown, the
// date text is selected for typing over, and SilentAbort unwinds the handler that called this.
void TF_RMapeamentoCamaraResfriamentoV6::requireRealDate()
{
    if (!cxDateEditDataAbate->hasInvalidDate())
        return;
    QMessageBox::warning(this, windowTitle(), QStringLiteral("Data do abate inválida."), QMessageBox::Ok);
    activateWindow();
    cxDateEditDataAbate->setFocus(Qt::OtherFocusReason);
    cxDateEditDataAbate->selectAll();
    throw SilentAbort();
}

// Blank lines are skipped; the first line that does not convert stops the check. Its error is
// shown prefixed with the field's caption, that whole line is selected, and SilentAbort ends the
// handler.
void TF_RMapeamentoCamaraResfriamentoV6::requireIntegerLines(R08Memo *memo, const QLabel *field)
{
    const QStringList lines = memo->lines();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        try {
            R08Rules::memoLineToInteger(lines.at(i));
        } catch (const ConvertError &e) {
            showApplicationError(QStringLiteral("%1: %2").arg(field->text(), e.message()), this);
            // The focus on the line to mend, selected.
            activateWindow();
            memo->setFocus(Qt::OtherFocusReason);
            // Takes the loop index as the block number, so this relies on memo->lines() giving one
            // entry per text block, blank ones included, in order.
            QTextCursor line(memo->document()->findBlockByNumber(i));
            line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            memo->setTextCursor(line);
            throw SilentAbort();
        }
    }
}

// The memo is checked for whole numbers before anything reaches the search, so memoLineToInteger
// below cannot fail for integer lists.
void TF_RMapeamentoCamaraResfriamentoV6::runSearch(R08Memo *memo, r08sql::ListKey list, ListValues values,
                                                   const QString &sql,
                                                   void (TF_RMapeamentoCamaraResfriamentoV6::*exitHandler)(QObject *))
{
    const bool integers = values == ListValues::Integers;
    if (integers)
        requireIntegerLines(memo, memo == edtLote ? lblLote : lblCamara);
    // The values already in the memo are left out of the search.
    ClearInList(r08sql::key(list));
    for (const QString &line : memo->lines()) {
        if (line.trimmed().isEmpty())
            continue;
        // Lines are registered as numbers for lots and rooms, and as the raw text for
        // destinations.
        AddInListValue(r08sql::key(list), integers ? QVariant(R08Rules::memoLineToInteger(line)) : QVariant(line));
    }
    TF_PesquisaGlobal7Report *dialog = searchDialog();
    dialog->parametrosPesquisa.Sql = sql;
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::optional<QStringList> chosen = dialog->Open();
    // A cancelled dialog (no value) leaves the memo and its status label untouched.
    if (!chosen)
        return;
    // Chosen values are appended after the lines already there: memo "12" plus chosen {15, 17}
    // becomes "12\n15\n17".
    QStringList lines = memo->lines();
    lines << *chosen;
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->moveCursor(QTextCursor::End);
    activateWindow();
    memo->setFocus(Qt::OtherFocusReason);
    (this->*exitHandler)(memo);
}

void TF_RMapeamentoCamaraResfriamentoV6::b_pesquisaDestinoClick(QObject *)
{
    runSearch(edtDestinos, r08sql::ListKey::Destinations, ListValues::Texts, destinationSearchSql(),
              &TF_RMapeamentoCamaraResfriamentoV6::edtDestinosExit);
}

void TF_RMapeamentoCamaraResfriamentoV6::btnLoteClick(QObject *)
{
    // An empty date is a plain warning and return; a text that is no date goes through
    // requireRealDate below. The room search needs no date and uses the empty date when none is
    // shown.
    if (cxDateEditDataAbate->isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "),
                             QMessageBox::Ok);
        return;
    }
    requireRealDate();
    runSearch(edtLote, r08sql::ListKey::Lots, ListValues::Integers, lotSearchSql(),
              &TF_RMapeamentoCamaraResfriamentoV6::edtLoteExit);
}

void TF_RMapeamentoCamaraResfriamentoV6::btnCamaraClick(QObject *)
{
    requireRealDate();
    runSearch(edtCamara, r08sql::ListKey::Rooms, ListValues::Integers, roomSearchSql(),
              &TF_RMapeamentoCamaraResfriamentoV6::edtCamaraExit);
}

// ---------------------------------------------------------------------------
// Memos

void TF_RMapeamentoCamaraResfriamentoV6::edtDestinosExit(QObject *)
{
    // The placeholder shows only while the memo is blank or holds only whitespace; otherwise the
    // label is cleared so it does not contradict the list.
    lblDestinos->setText(edtDestinos->toPlainText().trimmed().isEmpty() ? QStringLiteral("<Todas>") : QString());
}

void TF_RMapeamentoCamaraResfriamentoV6::edtLoteExit(QObject *)
{
    txtLote->setText(edtLote->toPlainText().trimmed().isEmpty() ? QStringLiteral("<Todos>") : QString());
}

void TF_RMapeamentoCamaraResfriamentoV6::edtCamaraExit(QObject *)
{
    txtCamara->setText(edtCamara->toPlainText().trimmed().isEmpty() ? QStringLiteral("<Todas>") : QString());
}

void TF_RMapeamentoCamaraResfriamentoV6::edtDestinosKeyDown(QObject *, int key, Qt::KeyboardModifiers)
{
    // Modifiers are ignored, so Shift+F3 and Ctrl+F3 search too.
    if (key == kF3)
        b_pesquisaDestinoClick(b_pesquisaDestino);
}

void TF_RMapeamentoCamaraResfriamentoV6::edtLoteKeyDown(QObject *, int key, Qt::KeyboardModifiers)
{
    if (key == kF3)
        btnLoteClick(btnLote);
}

void TF_RMapeamentoCamaraResfriamentoV6::edtCamaraKeyDown(QObject *, int key, Qt::KeyboardModifiers)
{
    if (key == kF3)
        btnCamaraClick(btnCamara);
}

// Hands the memo's lines to the run; conversion and checks happen there.
void TF_RMapeamentoCamaraResfriamentoV6::LoadDestinationFilter()
{
    run_.LoadDestinationFilter(edtDestinos->lines());
}

void TF_RMapeamentoCamaraResfriamentoV6::LoadLotFilter()
{
    run_.LoadLotFilter(edtLote->lines());
}

void TF_RMapeamentoCamaraResfriamentoV6::BuildRoomCodeList(QString &list)
{
    // The room list text comes from R08Rules over the memo's lines, returned through the out
    // parameter.
    list = R08Rules::BuildRoomCodeList(edtCamara->lines());
}

// ---------------------------------------------------------------------------
// The run

Report *TF_RMapeamentoCamaraResfriamentoV6::ppRel()
{
    // The template is built once, on first use, and reused by later runs; it holds a reference to
    // *data_, which is why the destructor releases it first.
    if (!report_)
        report_ = std::make_unique<R08Report>(*data_);
    return &report_->ppRel();
}

// Empty parts are dropped, so with no line shown and no date the name is just "R08"; simplified()
// collapses runs of whitespace in the line's text.
QString TF_RMapeamentoCamaraResfriamentoV6::saveName() const
{
    // "R08 ABATE BOVINOS - LINHA 1 2026-11-10": the line as the list shows it.
    QStringList parts{QStringLiteral("R08"), DBLookupComboBoxLinha->currentText().simplified(),
                      cxDateEditDataAbate->date().toString(QStringLiteral("yyyy-MM-dd"))};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// The filters as they stand now: a line key of 0 for no line, and a null date for an empty or
// invalid editor.
R08RunInput TF_RMapeamentoCamaraResfriamentoV6::runInput() const
{
    R08RunInput in;
    in.idLinhaProducao = lineKeyValue();
    in.dataAbate = cxDateEditDataAbate->date();
    in.destinos = edtDestinos->lines();
    in.lotes = edtLote->lines();
    in.camaras = edtCamara->lines();
    in.exibirConformePara = chkExibirConformePara->isChecked();
    in.exibirAssinatura = chkExibirAssinatura->isChecked();
    return in;
}

void TF_RMapeamentoCamaraResfriamentoV6::OpenClassifiedData()
{
    data_->OpenClassifiedData();
}

void TF_RMapeamentoCamaraResfriamentoV6::FillLegendLists()
{
    data_->FillLegendLists();
}

void TF_RMapeamentoCamaraResfriamentoV6::previewReport(Report *report, const std::function<void()> &firstPageShown)
{
    // The preview window lives for the duration of Execute, also when it
    // fails; it sets and clears CF_Preview7 itself. It opens at once and runs
    // the report's statements while it is shown. Its one owner is this form
    // (its parent, so it stacks above it): it is deleted here when Execute
    // returns, or with the form when the form goes first, during Execute.
    const QPointer<TCF_Preview7> window(new TCF_Preview7(this));
    // Runs on every exit, including exceptions; if the form's destruction already deleted the
    // window, the QPointer is null and deleting null does nothing.
    const auto release = qScopeGuard([&window] { delete window.data(); });
    const QPointer<TF_RMapeamentoCamaraResfriamentoV6> self(this);
    window->saveName = saveName();
    PageView *viewer = window->ppViewer1;
    // Fires on each status change, so firstPageShown may run several times; the idle callback from
    // B_VisualizaClick acts only once. The connection's context is the window, deleted before this
    // function returns, so capturing firstPageShown by reference stays valid.
    connect(viewer, &PageView::statusChanged, window.data(), [viewer, &firstPageShown] {
        if (viewer->pageCount() > 0 || !viewer->morePagesComing())
            firstPageShown();
    });
    // The rows of the pages can also leave as a spreadsheet.
    window->setSpreadsheetExport({[this](const QString &path) { R08Spreadsheet::save(*data_, path); }});
    R08Overview::followGeneration(window.data(), *data_);
    const R08RunInput input = runInput();
    // The map as the checklist of a room, kept per line and date.
    window->setCheckSetup(
        R08Check::setup(input.idLinhaProducao, DBLookupComboBoxLinha->currentText(), input.dataAbate));
    TCF_Preview7 *shown = window.data();
    window->Execute(
        report,
        [this, input] {
            // Returning false tells Execute there is no data, and it then runs the next callback.
            // The switchable parts are applied only after prepare, from the filter state the run
            // keeps for this run.
            if (!run_.prepare(input, R08Run::SummaryRows::WhenPrinted))
                return false;
            report_->applySwitchableParts();
            return true;
        },
        [this, shown, &firstPageShown] {
            // The wait cursor is restored before the message, which needs the operator.
            firstPageShown();
            QMessageBox::information(shown, windowTitle(), R08Run::noDataMessage(), QMessageBox::Ok);
        });
    // A report closed before its summary leaves nothing running on the
    // server (a form deleted meanwhile took its data sets with it).
    if (self)
        data_->cancelSentStatements();
}

void TF_RMapeamentoCamaraResfriamentoV6::B_VisualizaClick(QObject *sender)
{
    // The base handler runs first. The three checks below throw SilentAbort before the wait cursor
    // is set, so an abort leaves no cursor to restore.
    TCF_Print_Form7::B_VisualizaClick(sender);
    // Nothing runs for another date than the one shown, nor stops halfway
    // on a memo line.
    requireRealDate();
    requireIntegerLines(edtLote, lblLote);
    requireIntegerLines(edtCamara, lblCamara);
    // Busy from the click until the first page shows, or a message or a
    // dialog needs the operator.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool busy = true;
    // Restores the cursor at most once; busy keeps the scope guard, the preview's first page and
    // the no-data path from restoring it twice.
    const auto idle = [&busy] {
        if (busy) {
            busy = false;
            QGuiApplication::restoreOverrideCursor();
        }
    };
    const auto restore = qScopeGuard(idle);
    if (sender == B_Visualiza) {
        Report *report = ppRel();
        report->setDeviceType(DeviceType::Screen);
        // Preview prepares the data inside the window; idle runs when the first page shows or no
        // pages are coming.
        previewReport(report, idle);
        return;
    }
    // The statements and the print job read through one session: a lost one
    // fails the print, which then sends no page.
    const SessionRun session;
    // The statements wait in a box that answers, and Esc cancels them.
    bool found = false;
    const R08RunInput input = runInput();
    // A false return (the wait cancelled with Esc or failed) ends the click without a message; the
    // scope guard restores the cursor.
    if (!WaitingRun::run(this, QStringLiteral("Consultando o banco de dados..."),
                         [&] { found = run_.prepare(input, R08Run::SummaryRows::WhenPrinted); }))
        return;
    if (!found) {
        idle();
        QMessageBox::information(this, windowTitle(), R08Run::noDataMessage(), QMessageBox::Ok);
        return;
    }
    // The data are prepared before the template is first built here, and the parts follow that
    // run's check boxes.
    Report *report = ppRel();
    report_->applySwitchableParts();
    if (sender == B_Imprime) {
        report->setDeviceType(DeviceType::Printer);
        // The cursor is restored before printing, since the print step may show a dialog to the
        // operator.
        idle();
        ReportPrinting::printReport(*report, this);
    }
}
