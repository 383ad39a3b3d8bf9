// Contract of the host database in the per-run test cluster (scripts/demo-db,
// small day): schema, routines, rights of the login user, the session-private
// scratch table and the cases the small day must hold.
#include "ConnectionText.h"
#include "DbConnection.h"

#include <QtTest>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kNull = QStringLiteral("<null>");

// Connection fields as plain text. The port stays a string until open() converts it with toInt(),
// so an empty or non-numeric port becomes 0.
struct Conn {
    QString host, port, dbname, user, password;
};

// connection.txt as the library reads it; SERVER NAME is a libpq
// keyword=value string.
Conn readConnection()
{
    // Every field starts empty. A missing or unreadable file therefore yields an all-empty Conn
    // rather than an error, and the caller only notices when the connection fails to open.
    Conn c;
    QFile f(qEnvironmentVariable("R08_TEST_CONNECTION"));
    if (!f.open(QIODevice::ReadOnly))
        return c;
    // The file is parsed by the same ConnectionText class the library uses, so the test reads
    // exactly the keys the report would.
    const ConnectionText text(QString::fromUtf8(f.readAll()));
    QVector<QPair<QString, QString>> pairs;
    // Only the three libpq keywords below are kept; other keywords are ignored. If a keyword
    // repeats, the later pair overwrites the earlier one.
    DbConnection::parseConnectionString(text.value(QStringLiteral("SERVER NAME")), pairs);
    for (const auto &[k, v] : std::as_const(pairs)) {
        if (k == QLatin1String("host"))
            c.host = v;
        else if (k == QLatin1String("port"))
            c.port = v;
        else if (k == QLatin1String("dbname"))
            c.dbname = v;
    }
    // User and password are separate entries in the file, not part of the SERVER NAME string, so
    // they are read directly from the text.
    c.user = text.value(QStringLiteral("USER NAME"));
    c.password = text.value(QStringLiteral("PASSWORD"));
    return c;
}

// Each call registers a PostgreSQL connection under its own connection name. Tests can therefore
// hold several independent sessions at once, each with its own role and session state.
QSqlDatabase open(const QString &name, bool superuser)
{
    const Conn c = readConnection();
    // Registering a name that is already in use replaces that connection. This is why rights()
    // removes its "rights" connection before the next data row opens it again.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(c.host);
    db.setPort(c.port.toInt());
    db.setDatabaseName(c.dbname);
    // The superuser connection sets no password and ignores the file's credentials. It uses only
    // host, port and database from the file.
    if (superuser) {
        db.setUserName(QStringLiteral("postgres"));
    } else {
        db.setUserName(c.user);
        db.setPassword(c.password);
    }
    // The result of open() is not checked here. Every caller checks isOpen() and reports
    // lastError() itself.
    db.open();
    return db;
}

// First column of the first row as text, kNull for SQL null; fails the test
// on an error.
QString scalar(QSqlDatabase db, const QString &sql, QString *error = nullptr)
{
    // The query runs on the given connection, so role, session company and date style are those of
    // that session.
    QSqlQuery q(db);
    // A statement that succeeds but returns no row also takes this branch. In that case
    // lastError() may hold no text.
    if (!q.exec(sql) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        else
            qWarning("%s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(sql));
        // This marker never equals any expected value in the tables below, so a failed query makes
        // the comparison fail. smallDay() also rejects it because toInt() fails on it.
        return QStringLiteral("<error>");
    }
    // Any non-null value goes through QVariant::toString(). Booleans come out as "true" or "false"
    // and numbers in their plain text form, which is the form the expected strings use.
    return q.value(0).isNull() ? kNull : q.value(0).toString();
}

// Runs a statement whose result is not read. It is used where only success or the error text
// matters.
bool exec(QSqlDatabase db, const QString &sql, QString *error = nullptr)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    // The error string is written only on failure. When the same QString is reused across calls,
    // it can still hold an older message after a later success.
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

// {A:n} and {C2:n}: id of carcass n of company 1 / company 2 on the small day.
QString expand(QString sql)
{
    // Capture 1 is the company tag and capture 2 is the carcass sequence number.
    static const QRegularExpression re(QStringLiteral("\\{(A|C2):(\\d+)\\}"));
    QRegularExpressionMatch m;
    // The search restarts from the start of the string after each replacement. The inserted
    // sub-select contains no braces, so the loop ends once every placeholder is gone.
    while ((m = re.match(sql)).hasMatch()) {
        // For example, "{C2:1}" gives company "2" and sequence "1". It becomes a sub-select for
        // the carcass with sequence 1 of company 2 on the small day. "{A:3}" gives company 1,
        // sequence 3.
        const QString company = m.captured(1) == QLatin1String("A") ? QStringLiteral("1") : QStringLiteral("2");
        sql.replace(m.capturedStart(), m.capturedLength(),
                    QStringLiteral("(SELECT id_registro_abate FROM zovek_pec.registro_abate "
                                   "WHERE codigo_empresa = %1 AND data_abate = DATE '2026-11-10' "
                                   "AND sequencia_abate = %2)")
                        .arg(company, m.captured(2)));
    }
    // The expanded SQL is a scalar sub-select. A routine that takes a carcass id therefore
    // receives it inline, and an unknown sequence turns into a null argument.
    return sql;
}

} // namespace

// Checks the test cluster's database against what the report needs. It uses two long-lived
// sessions: a superuser one for catalog and data counts, and one as the login user after SET ROLE
// for routines and rights. Tests that need a fresh session (company setting, rights, scratch
// table) open their own named connections. initTestCase() must succeed first, because most slots
// use both members.
class DbContractTest : public QObject {
    Q_OBJECT

    QSqlDatabase su;  // superuser
    // Stays open for the whole run, so tests that compare sessions can rely on it keeping company
    // 1.
    QSqlDatabase app; // login user, role set, session prepared

private Q_SLOTS:
    // Runs before every other slot. A failure here stops the run, so later slots can assume both
    // connections are open.
    void initTestCase()
    {
        // QFAIL ends initTestCase at once when the environment variable does not name an existing
        // file.
        if (!QFile::exists(qEnvironmentVariable("R08_TEST_CONNECTION")))
            QFAIL("R08_TEST_CONNECTION does not name the test cluster's connection.txt");
        su = open(QStringLiteral("su"), true);
        QVERIFY2(su.isOpen(), qPrintable(su.lastError().text()));
        app = open(QStringLiteral("app"), false);
        QVERIFY2(app.isOpen(), qPrintable(app.lastError().text()));
        // The role is set first. The two routine calls that follow are made as the role, which the
        // rights test shows the bare login user may not do.
        QVERIFY(exec(app, QStringLiteral("SET ROLE zovek_user")));
        QVERIFY(exec(app, QStringLiteral("SELECT zovek.set_nls_parameters()")));
        // Company 1 is fixed for this session. The routines_data rows that expect get_empresa() to
        // return 1 depend on this call.
        QVERIFY(exec(app, QStringLiteral("SELECT pkg_zovek.set_empresa(1)")));
    }

    // Checks the connection file itself: its permissions, host, user, password length, and the
    // default company line.
    void connectionFile()
    {
        QFile f(qEnvironmentVariable("R08_TEST_CONNECTION"));
        // Masking out every bit except group and other read/write must leave an empty set. Only
        // the owner may read or write the file, since it holds the password.
        QCOMPARE(
            f.permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        const Conn c = readConnection();
        // The host must equal the directory named by the second environment variable. libpq takes
        // a host that is a path as the directory of a Unix-domain socket.
        QCOMPARE(c.host, qEnvironmentVariable("R08_TEST_DB_DIR"));
        QCOMPARE(c.user, QStringLiteral("r08_app"));
        QVERIFY(c.password.size() >= 16);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // This is checked on the raw bytes rather than through ConnectionText, so the exact text
        // "DEFAULT COMPANY=1" must appear in the file.
        QVERIFY(f.readAll().contains("DEFAULT COMPANY=1"));
    }

    // Every column the report's queries read.
    void schema_data()
    {
        // The table name is schema-qualified, and the column list is separated by single spaces.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("empresa") << "zovek_fis.empresa"
                                 << "codigo_empresa sif cidade uf logotipo";
        QTest::newRow("linha_producao")
            << "zovek_pcp.linha_producao"
            << "id_linha_producao codigo_empresa descricao ativa tipo_processo sif local_producao";
        QTest::newRow("parametros") << "zovek_pec.parametros"
                                    << "codigo_empresa data_emissao_relatorio utiliza_desclassificacao_banda";
        QTest::newRow("camara") << "zovek_mat.camara"
                                << "id_camara codigo_camara numero_camara descricao ativo tipo_camara";
        QTest::newRow("endereco") << "zovek_mat.endereco_almoxarifado"
                                  << "id_endereco_almoxarifado id_camara codigo_almoxarifado";
        QTest::newRow("almoxarifado") << "zovek_mat.almoxarifado"
                                      << "codigo_almoxarifado codigo_empresa";
        QTest::newRow("abertura")
            << "zovek_pec.historico_abertura_camara"
            << "id_historico_abertura_camara id_camara data_abate data_fechamento_camara maturacao";
        QTest::newRow("registro_abate")
            << "zovek_pec.registro_abate"
            << "id_registro_abate codigo_empresa id_lote_abate data_abate sequencia_abate numero_brinco "
               "id_dia id_tipificacao id_tipificacao_b id_endereco_almoxarifado id_endereco_almoxarifado_b "
               "procedencia_camara procedencia_camara_b procedencia_classfinal procedencia_classfinal_b "
               "resultado_classificacao motivo_desclassificacao";
        QTest::newRow("tipificacao") << "zovek_pec.tipificacao_gado"
                                     << "id_tipificacao_gado graxaria motivo_desclassificacao";
        QTest::newRow("lote") << "zovek_pec.lote_abate"
                              << "id_lote_abate id_ordem_compra_gado sequencia data id_destino_abate";
        QTest::newRow("ordem") << "zovek_pec.ordem_compra_gado"
                               << "id_ordem_compra_gado codigo_empresa id_linha_producao";
        QTest::newRow("destino") << "zovek_pec.destino_abate"
                                 << "id_destino_abate sigla descricao ativo tipo_destino prioridade limite_ph";
        QTest::newRow("dia") << "zovek_pec.dia"
                             << "id_dia numero_dia desclassificado";
        QTest::newRow("motivo") << "zovek_pec.motivo_desclassificacao"
                                << "codigo sigla descricao";
        QTest::newRow("anomalia") << "zovek_pec.historico_anomalia"
                                  << "id_registro_abate ponto_controle resultado_classificacao banda codigo_anomalia";
        QTest::newRow("pontos") << "zovek_pec.v_descricao_ponto_controle"
                                << "ponto_controle ordem";
        QTest::newRow("clausula_in") << "zovek.clausula_in"
                                     << "chave numero data caracter";
    }
    // Each listed column must exist exactly once in the information schema. The query runs as
    // superuser because information_schema.columns lists only the columns the current user has
    // some right on.
    void schema()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        // parts[0] is the schema and parts[1] the table or view. A name without a dot would leave
        // parts with one element.
        const QStringList parts = table.split(QLatin1Char('.'));
        // Splitting on single spaces means a double space would yield an empty column name. That
        // name would never match, so the row would fail.
        for (const QString &col : columns.split(QLatin1Char(' '))) {
            const QString n = scalar(
                su, QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = '%1' "
                                   "AND table_name = '%2' AND column_name = '%3'")
                        .arg(parts[0], parts[1], col));
            // The failure message names the missing column as schema.table.column.
            QVERIFY2(n == QLatin1String("1"), qPrintable(table + QLatin1Char('.') + col));
        }
    }

    void dataTypes()
    {
        // Dates are dates, the closing time a timestamp without fraction.
        QCOMPARE(scalar(su, QStringLiteral("SELECT data_type FROM information_schema.columns WHERE "
                                           "table_name = 'registro_abate' AND column_name = 'data_abate'")),
                 QStringLiteral("date"));
        // format_type() with the type modifier is used because it shows the precision.
        // information_schema's data_type would report the timestamp without the "(0)".
        QCOMPARE(scalar(su, QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE "
                                           "attrelid = 'zovek_pec.historico_abertura_camara'::regclass "
                                           "AND attname = 'data_fechamento_camara'")),
                 QStringLiteral("timestamp(0) without time zone"));
    }

    // Routines as the login user sees them after SET ROLE (company 1 set).
    void routines_data()
    {
        // expected is the text scalar() returns: a number, "true" or "false", a comma-separated
        // list, or kNull for SQL null.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // A day-first text literal of the small day. The routines receive it as text, so the
        // session's date style decides how it is read.
        const QString d = QStringLiteral("'10/11/2026'");
        QTest::newRow("get_empresa") << "SELECT pkg_zovek.get_empresa()"
                                     << "1";
        QTest::newRow("permissao 1") << "SELECT zovek.permissao_empresa(1)"
                                     << "1";
        QTest::newRow("permissao 2") << "SELECT zovek.permissao_empresa(2)"
                                     << "1";
        QTest::newRow("permissao 3") << "SELECT zovek.permissao_empresa(3)"
                                     << "0";
        QTest::newRow("permissao none") << "SELECT zovek.permissao_empresa(99)"
                                        << "0";
        // Passes only if the literal is read day-first. Read month-first, the same text would name
        // another day or fail.
        QTest::newRow("dmy text date") << QStringLiteral("SELECT ") + d + QStringLiteral("::date = DATE '2026-11-10'")
                                       << "true";
        QTest::newRow("datestyle") << "SHOW DateStyle"
                                   << "ISO, DMY";
        QTest::newRow("traced head line 1")
            << QStringLiteral("SELECT pkg_ordem_compra_gado.total_abatido_rastreado(1, ") + d
                   + QStringLiteral(
                       ") = "
                       "(SELECT count(*) FROM zovek_pec.registro_abate r JOIN zovek_pec.dia x ON x.id_dia = r.id_dia "
                       " WHERE r.codigo_empresa = 1 AND r.data_abate = DATE '2026-11-10' AND x.desclassificado = 0)")
            << "true";
        QTest::newRow("traced head excludes no-DIA and disqualified")
            << QStringLiteral("SELECT pkg_ordem_compra_gado.total_abatido_rastreado(1, ") + d
                   + QStringLiteral(") <= 28")
            << "true";
        // A line with no slaughter on the day must yield 0, not null.
        QTest::newRow("traced head, line without slaughter")
            << QStringLiteral("SELECT pkg_ordem_compra_gado.total_abatido_rastreado(6, ") + d + QStringLiteral(")")
            << "0";
        // Each {A:n} or {C2:n} is replaced by expand() before the query runs. The last argument
        // selects band A, band B or the whole carcass "AB".
        QTest::newRow("destinations chilling-room dest., A")
            << "SELECT pkg_destino_abate.concatena_destino_camara({A:1}, 'A')"
            << "HIL,UE,CHN,CHL,EUA,RUS,LST,MI";
        QTest::newRow("destinations rendering")
            << "SELECT pkg_destino_abate.concatena_destino_camara({A:3}, 'A')" << kNull;
        QTest::newRow("destinations B rendered only")
            << "SELECT pkg_destino_abate.concatena_destino_camara({A:15}, 'B')" << kNull;
        QTest::newRow("destinations A beside rendered B")
            << "SELECT pkg_destino_abate.concatena_destino_camara({A:15}, 'A')"
            << "HIL,UE,CHN,CHL,EUA,RUS,LST,MI";
        QTest::newRow("destinations non-conforming A")
            << "SELECT pkg_destino_abate.concatena_destino_camara({A:4}, 'A')"
            << "RUS,LST,MI";
        QTest::newRow("destinations conforming B") << "SELECT pkg_destino_abate.concatena_destino_camara({A:4}, 'B')"
                                                   << "HIL,UE,CHN,CHL,EUA,RUS,LST,MI";
        QTest::newRow("destinations whole = both halves")
            << "SELECT pkg_destino_abate.concatena_destino_camara({A:4}, 'AB')"
            << "RUS,LST,MI";
        QTest::newRow("destinations without DIA") << "SELECT pkg_destino_abate.concatena_destino_camara({A:10}, 'A')"
                                                  << "RUS,LST,MI";
        QTest::newRow("destinations high pH") << "SELECT pkg_destino_abate.concatena_destino_camara({A:14}, 'B')"
                                              << "LST,MI";
        QTest::newRow("destinations company 2 AB") << "SELECT pkg_destino_abate.concatena_destino_camara({C2:1}, 'AB')"
                                                   << "RUS,LST,MI";
        // The third and fourth arguments are flags. Rows that differ only in them (all results vs
        // disqualifying only, counted for A or not) pin down their effect.
        QTest::newRow("anomalies CAM, all results")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({A:4}, 'CAM', 0, 0, 'A')"
            << "11,12";
        QTest::newRow("anomalies CAM, disqualifying only")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({A:4}, 'CAM', 1, 0, 'A')"
            << "11";
        QTest::newRow("anomalies other band")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({A:4}, 'CAM', 0, 0, 'B')" << kNull;
        QTest::newRow("anomalies conforming at CAM")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({A:5}, 'CAM', 0, 0, 'B')"
            << "13";
        QTest::newRow("anomalies at DES are not at CAM")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({A:6}, 'CAM', 0, 0, 'A')" << kNull;
        QTest::newRow("anomalies long list")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({A:8}, 'CAM', 0, 0, 'A')"
            << "11,12,13,14,15,16,17,18,19,20,21,101,102,103";
        QTest::newRow("anomalies after CAM")
            << "SELECT pkg_historico_anomalia.concat_anomalias_maior_q_ponto({A:6}, 'CAM', 0, 1, 'A')"
            << "14";
        QTest::newRow("anomalies before CAM are not after it")
            << "SELECT pkg_historico_anomalia.concat_anomalias_maior_q_ponto({A:7}, 'CAM', 0, 1, 'B')" << kNull;
        QTest::newRow("anomalies after CLA")
            << "SELECT pkg_historico_anomalia.concat_anomalias_maior_q_ponto({A:4}, 'CLA', 0, 0, 'A')"
            << "11,12";
        QTest::newRow("anomalies whole carcass, AB")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({C2:1}, 'CAM', 0, 0, 'AB')"
            << "11";
        QTest::newRow("anomalies whole carcass counted for A")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({C2:1}, 'CAM', 0, 1, 'A')"
            << "11";
        QTest::newRow("anomalies whole carcass not for A")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl({C2:1}, 'CAM', 0, 0, 'A')" << kNull;
        QTest::newRow("lot owner")
            << "SELECT pkg_lote_abate.nome_pecuarista_lote(l.id_lote_abate) = p.nome "
               "FROM zovek_pec.lote_abate l JOIN zovek_pec.ordem_compra_gado o USING (id_ordem_compra_gado) "
               "JOIN zovek_pec.pecuarista p ON p.id_pecuarista = o.id_pecuarista "
               "WHERE l.data = DATE '2026-11-10' AND l.sequencia = 12 AND o.codigo_empresa = 1"
            << "true";
        QTest::newRow("lot farm")
            << "SELECT pkg_lote_abate.propriedade_rural_lote(l.id_lote_abate) = f.nome "
               "FROM zovek_pec.lote_abate l JOIN zovek_pec.ordem_compra_gado o USING (id_ordem_compra_gado) "
               "JOIN zovek_pec.propriedade_rural f ON f.id_propriedade_rural = o.id_propriedade_rural "
               "WHERE l.data = DATE '2026-11-10' AND l.sequencia = 12 AND o.codigo_empresa = 1"
            << "true";
        // An id that matches no lot must give SQL null rather than an error.
        QTest::newRow("lot unknown") << "SELECT pkg_lote_abate.nome_pecuarista_lote(-1)" << kNull;
    }
    // Runs each expanded query in the app session, which has the role set and company 1.
    void routines()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(scalar(app, expand(sql)), expected);
    }

    // Uses a fresh session so that no company is set yet. The same login user in another session
    // must not share the app session's company.
    void companySetting()
    {
        QSqlDatabase db = open(QStringLiteral("company"), false);
        QVERIFY(db.isOpen());
        QVERIFY(exec(db, QStringLiteral("SET ROLE zovek_user")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT pkg_zovek.get_empresa()")), kNull);
        // The call's result is not compared. Its effect is checked by the next get_empresa().
        scalar(db, QStringLiteral("SELECT pkg_zovek.set_empresa(2)"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT pkg_zovek.get_empresa()")), QStringLiteral("2"));
        // another session keeps its own company
        QCOMPARE(scalar(app, QStringLiteral("SELECT pkg_zovek.get_empresa()")), QStringLiteral("1"));
        // The connection is closed but stays registered under "company".
        db.close();
    }

    // What the queries read: refused before SET ROLE, allowed after.
    void rights_data()
    {
        // Each row is a single statement. It must be refused to the bare login user and allowed
        // once the role is set.
        QTest::addColumn<QString>("sql");
        const char *tables[] = {"zovek_fis.empresa",
                                "zovek_pcp.linha_producao",
                                "zovek_pec.parametros",
                                "zovek_mat.camara",
                                "zovek_mat.endereco_almoxarifado",
                                "zovek_mat.almoxarifado",
                                "zovek_pec.historico_abertura_camara",
                                "zovek_pec.registro_abate",
                                "zovek_pec.tipificacao_gado",
                                "zovek_pec.lote_abate",
                                "zovek_pec.ordem_compra_gado",
                                "zovek_pec.destino_abate",
                                "zovek_pec.dia",
                                "zovek_pec.motivo_desclassificacao",
                                "zovek_pec.historico_anomalia",
                                "zovek_pec.v_descricao_ponto_controle",
                                "zovek.clausula_in"};
        // The row name is the table name, and each query is a plain count(*) over that table or
        // view.
        for (const char *t : tables)
            QTest::newRow(t) << QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t));
        QTest::newRow("get_empresa") << "SELECT pkg_zovek.get_empresa()";
        QTest::newRow("permissao_empresa") << "SELECT zovek.permissao_empresa(1)";
        QTest::newRow("set_nls_parameters") << "SELECT zovek.set_nls_parameters()";
        // Unlike routines_data, the date is passed as a typed DATE literal. The rights check needs
        // the call to succeed, not a text date to be parsed.
        QTest::newRow("total_abatido_rastreado")
            << "SELECT pkg_ordem_compra_gado.total_abatido_rastreado(1, DATE '2026-11-10')";
        QTest::newRow("concatena_destino_camara") << "SELECT pkg_destino_abate.concatena_destino_camara(1, 'A')";
        QTest::newRow("concatena_anomalias_ponto_ctrl")
            << "SELECT pkg_historico_anomalia.concatena_anomalias_ponto_ctrl(1, 'CAM', 0, 0, 'A')";
        QTest::newRow("nome_pecuarista_lote") << "SELECT pkg_lote_abate.nome_pecuarista_lote(1)";
        // Writes to the scratch table. Each data row runs in its own short-lived session, so the
        // row inserted here is not seen by the delete row, which runs in another session.
        QTest::newRow("insert clausula_in") << "INSERT INTO zovek.clausula_in (chave, numero) VALUES (9, 1)";
        QTest::newRow("delete clausula_in") << "DELETE FROM zovek.clausula_in WHERE chave = 9";
    }
    // Each data row opens a new session so that the statement is tried before any SET ROLE. The
    // same session then sets the role and must succeed with the same statement.
    void rights()
    {
        QFETCH(QString, sql);
        QSqlDatabase db = open(QStringLiteral("rights"), false);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QString error;
        QVERIFY2(!exec(db, sql, &error), "the login user reads it without SET ROLE");
        // Only a privilege error counts. A syntax error or missing object would fail here instead
        // of passing as a refusal.
        QVERIFY2(error.contains(QLatin1String("permission denied")), qPrintable(error));
        QVERIFY(exec(db, QStringLiteral("SET ROLE zovek_user")));
        QVERIFY2(exec(db, sql, &error), qPrintable(error));
        db.close();
        // The local handle is dropped before removeDatabase(). Removing a connection name while a
        // QSqlDatabase copy still refers to it leaves that connection in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("rights"));
    }

    // Checks the role setup: the role cannot log in, and the login user is neither superuser nor
    // inheriting. Its rights therefore come only through SET ROLE.
    void roles()
    {
        QCOMPARE(scalar(su, QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'zovek_user'")),
                 QStringLiteral("false"));
        // Each boolean is cast to text and the two are joined. "falsefalse" means the login user
        // neither inherits role rights nor is superuser.
        QCOMPARE(scalar(su, QStringLiteral("SELECT rolinherit::text || rolsuper::text FROM pg_roles "
                                           "WHERE rolname = 'r08_app'")),
                 QStringLiteral("falsefalse"));
        QCOMPARE(scalar(su, QStringLiteral("SELECT pg_has_role('r08_app', 'zovek_user', 'MEMBER')")),
                 QStringLiteral("true"));
        // In the app session, the session user stays the login user while the current user is the
        // role set in initTestCase().
        QCOMPARE(scalar(app, QStringLiteral("SELECT session_user || ' ' || current_user")),
                 QStringLiteral("r08_app zovek_user"));
    }

    // The role reads; it writes nothing but the scratch table.
    void roleIsReadOnly_data()
    {
        // Each statement must be refused in the app session, where the role is set. The last row
        // checks that the role cannot call a routine of the data-generating schema.
        QTest::addColumn<QString>("sql");
        QTest::newRow("update empresa") << "UPDATE zovek_fis.empresa SET sif = sif";
        QTest::newRow("delete registro") << "DELETE FROM zovek_pec.registro_abate";
        QTest::newRow("insert destino") << "INSERT INTO zovek_pec.destino_abate (id_destino_abate, sigla, "
                                           "descricao, tipo_destino, prioridade) VALUES (99, 'X', 'X', 'P', 1)";
        QTest::newRow("update clausula_in") << "UPDATE zovek.clausula_in SET numero = 0";
        QTest::newRow("generator") << "SELECT r08_demo.rnd(1, 2)";
    }
    // Uses the shared app session with the role set. A permission error inside it does not affect
    // later statements, since each exec() runs on its own.
    void roleIsReadOnly()
    {
        QFETCH(QString, sql);
        QString error;
        QVERIFY2(!exec(app, sql, &error), "the role may change it");
        QVERIFY2(error.contains(QLatin1String("permission denied")), qPrintable(error));
    }

    // Two sessions of the same user write the scratch table under the same keys. The test then
    // checks visibility, deletes, commits, row-level security, and the clean-up of an ended
    // session's rows.
    void scratchTableIsPrivateToTheSession()
    {
        QSqlDatabase a = open(QStringLiteral("sa"), false);
        QSqlDatabase b = open(QStringLiteral("sb"), false);
        QVERIFY(a.isOpen() && b.isOpen());
        // Both sessions get the role and the session set-up call. Only the role change is
        // verified; the set-up call's result is ignored.
        for (QSqlDatabase *db : {&a, &b}) {
            QVERIFY(exec(*db, QStringLiteral("SET ROLE zovek_user")));
            scalar(*db, QStringLiteral("SELECT zovek.set_nls_parameters()"));
        }
        // interleaved writes under the same keys
        QVERIFY(exec(a, QStringLiteral("INSERT INTO zovek.clausula_in (chave, numero) VALUES (1, 101)")));
        QVERIFY(exec(b, QStringLiteral("INSERT INTO zovek.clausula_in (chave, numero) VALUES (1, 110)")));
        QVERIFY(exec(a, QStringLiteral("INSERT INTO zovek.clausula_in (chave, numero) VALUES (1, 102)")));
        QVERIFY(exec(b, QStringLiteral("INSERT INTO zovek.clausula_in (chave, caracter) VALUES (3, 'UE')")));
        QVERIFY(exec(a, QStringLiteral("INSERT INTO zovek.clausula_in (chave, data) "
                                       "VALUES (2, TIMESTAMP '2026-11-10 00:00')")));
        // Lists one session's numbers under key 1 in ascending order. coalesce turns "no rows"
        // into an empty string instead of SQL null, so an empty list compares as empty text rather
        // than kNull.
        const QString list = QStringLiteral(
            "SELECT coalesce(string_agg(numero::text, ',' ORDER BY numero), '') FROM zovek.clausula_in WHERE chave = 1");
        // a inserted 101 and 102 under key 1, and b inserted 110. Each session sees only its own
        // rows, so a sees "101,102" and b sees "110".
        QCOMPARE(scalar(a, list), QStringLiteral("101,102"));
        QCOMPARE(scalar(b, list), QStringLiteral("110"));
        // Key 3 was written only by b, so a sees no row for it.
        QCOMPARE(scalar(a, QStringLiteral("SELECT count(*) FROM zovek.clausula_in WHERE chave = 3")),
                 QStringLiteral("0"));
        // as the report's sub-selects read them
        QCOMPARE(scalar(b, QStringLiteral("SELECT count(*) FROM zovek_mat.camara c WHERE c.codigo_camara IN "
                                          "(SELECT numero FROM zovek.clausula_in c WHERE c.chave = 1)")),
                 QStringLiteral("1"));

        // a session's delete by key touches its own rows only
        QVERIFY(exec(b, QStringLiteral("DELETE FROM zovek.clausula_in WHERE chave = 1")));
        // b's delete had no session condition, yet a's two rows remain.
        QCOMPARE(scalar(a, list), QStringLiteral("101,102"));
        // After the delete, b's list is the empty string that coalesce produces. QString treats it
        // as equal to a null QString.
        QCOMPARE(scalar(b, list), QString());

        // rows survive an explicit commit and later statements
        QVERIFY(a.transaction());
        // The insert runs inside an explicit transaction. After the commit, the row must still be
        // readable by a later statement.
        QVERIFY(exec(a, QStringLiteral("INSERT INTO zovek.clausula_in (chave, numero) VALUES (4, 7)")));
        QVERIFY(a.commit());
        QCOMPARE(scalar(a, QStringLiteral("SELECT count(*) FROM zovek.clausula_in WHERE chave = 4")),
                 QStringLiteral("1"));

        // another session's key cannot be written into
        const QString keyA = scalar(a, QStringLiteral("SELECT zovek.chave_sessao()"));
        QString error;
        QVERIFY(!exec(
            b, QStringLiteral("INSERT INTO zovek.clausula_in (chave, numero, sessao) VALUES (1, 5, '%1')").arg(keyA),
            &error));
        // Setting the sessao column explicitly to another session's key must be refused by a
        // row-level security policy, not by a missing right.
        QVERIFY2(error.contains(QLatin1String("row-level security")), qPrintable(error));

        // the rows of an ended session are cleared by the next session set-up
        const QString rowsOfA = QStringLiteral("SELECT count(*) FROM zovek.clausula_in WHERE sessao = '%1'").arg(keyA);
        // Seen unfiltered as superuser, a owns 4 rows: 101 and 102 under key 1, the timestamp
        // under key 2, and 7 under key 4.
        QCOMPARE(scalar(su, rowsOfA), QStringLiteral("4"));
        a.close();
        // The code takes the part of the key before the first colon as the server process id of
        // session a.
        const QString pidA = keyA.section(QLatin1Char(':'), 0, 0);
        // Closing is asynchronous on the server side. QTRY_COMPARE polls until that backend no
        // longer appears in pg_stat_activity, or fails after its timeout.
        QTRY_COMPARE(scalar(su, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pidA)),
                     QStringLiteral("0"));
        // Running b's session set-up again is what must clear the rows of sessions that have
        // ended. The result of the call is ignored.
        scalar(b, QStringLiteral("SELECT zovek.set_nls_parameters()"));
        QCOMPARE(scalar(su, rowsOfA), QStringLiteral("0"));
        // The clean-up must leave b's own key-3 row in place.
        QCOMPARE(scalar(b, QStringLiteral("SELECT count(*) FROM zovek.clausula_in WHERE chave = 3")),
                 QStringLiteral("1"));
        b.close();
    }

    // Every case the small day promises, counted with SQL.
    void smallDay_data()
    {
        // The SQL runs as superuser, so counts are not limited by rights or row-level security.
        QTest::addColumn<QString>("sql");
        // "=n" compares the text exactly, so "=true" works for a boolean result. ">=n" needs a
        // numeric result of at least n.
        QTest::addColumn<QString>("expect"); // "=n" or ">=n"
        // Restricts to company 1 on the small day. It is written with alias r so it can be
        // appended after any join over the carcass table.
        const QString onD = QStringLiteral("r.codigo_empresa = 1 AND r.data_abate = DATE '2026-11-10'");
        // A complete FROM … WHERE clause. Rows that need joins use only its part before " WHERE",
        // which is "FROM zovek_pec.registro_abate r", and then add onD after their own WHERE.
        const QString r1 = QStringLiteral("FROM zovek_pec.registro_abate r WHERE ") + onD;
        QTest::newRow("carcasses of line 1") << QStringLiteral("SELECT count(*) ") + r1 << "=30";
        QTest::newRow("lots of line 1") << QStringLiteral("SELECT count(DISTINCT r.id_lote_abate) ") + r1 << "=13";
        QTest::newRow("company classifying by band")
            << "SELECT count(*) FROM zovek_pec.parametros WHERE utiliza_desclassificacao_banda = 1 "
               "AND codigo_empresa = 1"
            << "=1";
        // Companies with no parameter row count as not classifying through the coalesce to 0. With
        // the single company lacking parameters, the total must be 2.
        QTest::newRow("companies not classifying by band")
            << "SELECT count(*) FROM zovek_fis.empresa e LEFT JOIN zovek_pec.parametros p USING (codigo_empresa) "
               "WHERE coalesce(p.utiliza_desclassificacao_banda, 0) = 0"
            << "=2";
        QTest::newRow("company without parametros")
            << "SELECT count(*) FROM zovek_fis.empresa e WHERE NOT EXISTS (SELECT 1 FROM zovek_pec.parametros p "
               "WHERE p.codigo_empresa = e.codigo_empresa)"
            << "=1";
        QTest::newRow("company hidden from the login user")
            << "SELECT count(*) FROM zovek_fis.empresa e WHERE NOT EXISTS (SELECT 1 FROM zovek.usuario_empresa u "
               "WHERE u.usuario = 'r08_app' AND u.codigo_empresa = e.codigo_empresa)"
            << "=1";
        QTest::newRow("emission date printed by one company")
            << "SELECT count(*) FROM zovek_pec.parametros WHERE data_emissao_relatorio = 1"
            << "=1";
        QTest::newRow("lines") << "SELECT count(*) FROM zovek_pcp.linha_producao"
                               << ">=4";
        QTest::newRow("inactive line") << "SELECT count(*) FROM zovek_pcp.linha_producao WHERE ativa = 0"
                                       << ">=1";
        QTest::newRow("active line not of process M")
            << "SELECT count(*) FROM zovek_pcp.linha_producao WHERE ativa = 1 AND tipo_processo <> 'M'"
            << ">=1";
        QTest::newRow("line with SIF and place")
            << "SELECT count(*) FROM zovek_pcp.linha_producao WHERE sif IS NOT NULL AND local_producao IS NOT NULL"
            << ">=1";
        QTest::newRow("line with neither SIF nor place")
            << "SELECT count(*) FROM zovek_pcp.linha_producao WHERE sif IS NULL AND local_producao IS NULL"
            << ">=1";
        QTest::newRow("line with place only")
            << "SELECT count(*) FROM zovek_pcp.linha_producao WHERE sif IS NULL AND local_producao IS NOT NULL"
            << ">=1";
        QTest::newRow("chilling rooms of company 1")
            << "SELECT count(DISTINCT c.id_camara) FROM zovek_mat.camara c JOIN zovek_mat.endereco_almoxarifado e "
               "USING (id_camara) JOIN zovek_mat.almoxarifado a USING (codigo_almoxarifado) WHERE a.codigo_empresa = 1 "
               "AND c.tipo_camara = 'C' AND c.ativo = 1"
            << "=4";
        QTest::newRow("rooms of other types") << "SELECT count(*) FROM zovek_mat.camara WHERE tipo_camara <> 'C'"
                                              << ">=2";
        QTest::newRow("inactive chilling room holding pieces")
            << QStringLiteral("SELECT count(*) ") + r1.left(r1.indexOf(QLatin1String(" WHERE")))
                   + QStringLiteral(
                       " JOIN zovek_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado "
                       "JOIN zovek_mat.camara c ON c.id_camara = e.id_camara WHERE c.ativo = 0 AND ")
                   + onD
            << ">=1";
        QTest::newRow("room without opening record")
            << "SELECT count(*) FROM zovek_mat.camara c WHERE c.codigo_camara = 110 AND NOT EXISTS (SELECT 1 FROM "
               "zovek_pec.historico_abertura_camara h WHERE h.id_camara = c.id_camara)"
            << "=1";
        QTest::newRow("room with two opening records on the date")
            << "SELECT count(*) FROM (SELECT h.id_camara FROM zovek_pec.historico_abertura_camara h "
               "WHERE h.data_abate = DATE '2026-11-10' GROUP BY h.id_camara HAVING count(*) = 2) x"
            << "=1";
        QTest::newRow("matured opening") << "SELECT count(*) FROM zovek_pec.historico_abertura_camara "
                                            "WHERE data_abate = DATE '2026-11-10' AND maturacao = 1"
                                         << ">=1";
        QTest::newRow("not matured opening") << "SELECT count(*) FROM zovek_pec.historico_abertura_camara "
                                                "WHERE data_abate = DATE '2026-11-10' AND maturacao = 0"
                                             << ">=1";
        QTest::newRow("closed room") << "SELECT count(*) FROM zovek_pec.historico_abertura_camara "
                                        "WHERE data_abate = DATE '2026-11-10' AND data_fechamento_camara IS NOT NULL"
                                     << ">=1";
        QTest::newRow("open room") << "SELECT count(*) FROM zovek_pec.historico_abertura_camara "
                                      "WHERE data_abate = DATE '2026-11-10' AND data_fechamento_camara IS NULL"
                                   << ">=1";
        QTest::newRow("export destinations")
            << "SELECT count(*) FROM zovek_pec.destino_abate WHERE exige_rastreabilidade = 1 AND tipo_destino = 'P'"
            << ">=3";
        QTest::newRow("domestic destination") << "SELECT count(*) FROM zovek_pec.destino_abate WHERE sigla = 'MI'"
                                              << "=1";
        // Compares the distinct count with the total count in one boolean. "true" means no two
        // destinations share a priority.
        QTest::newRow("distinct priorities")
            << "SELECT count(DISTINCT prioridade) = count(*) FROM zovek_pec.destino_abate"
            << "=true";
        QTest::newRow("pH limits") << "SELECT count(DISTINCT limite_ph) FROM zovek_pec.destino_abate"
                                   << ">=3";
        QTest::newRow("inactive destination") << "SELECT count(*) FROM zovek_pec.destino_abate WHERE ativo = 0"
                                              << ">=1";
        QTest::newRow("destination not offered")
            << "SELECT count(*) FROM zovek_pec.destino_abate WHERE tipo_destino <> 'P'"
            << ">=1";
        QTest::newRow("chilling-room destination A")
            << QStringLiteral("SELECT count(*) ") + r1 + QStringLiteral(" AND r.procedencia_camara IS NOT NULL")
            << ">=1";
        QTest::newRow("final-classification destination B")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(" AND r.procedencia_camara_b IS NULL AND r.procedencia_classfinal_b IS NOT NULL")
            << ">=1";
        QTest::newRow("lot destination")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(" AND r.procedencia_camara IS NULL AND r.procedencia_classfinal IS NULL")
            << ">=1";
        // Prefix for anomaly counts that joins each anomaly to its control-point order and its
        // carcass. onD keeps only company 1 on the small day.
        const QString an =
            QStringLiteral(
                "SELECT count(*) FROM zovek_pec.historico_anomalia h JOIN zovek_pec.v_descricao_ponto_controle v "
                "USING (ponto_controle) JOIN zovek_pec.registro_abate r USING (id_registro_abate) WHERE ")
            + onD;
        QTest::newRow("non-conforming anomaly at CAM")
            << an + QStringLiteral(" AND h.ponto_controle = 'CAM' AND h.resultado_classificacao IN ('NR', 'NE')")
            << ">=1";
        QTest::newRow("conforming anomaly at CAM")
            << an + QStringLiteral(" AND h.ponto_controle = 'CAM' AND h.resultado_classificacao = 'EX'") << ">=1";
        QTest::newRow("non-conforming anomaly before CAM")
            << an
                   + QStringLiteral(
                       " AND h.ponto_controle <> 'CAM' AND v.ordem < 7 AND h.resultado_classificacao IN ('NR', 'NE')")
            << ">=1";
        QTest::newRow("anomaly after chilling") << an + QStringLiteral(" AND v.ordem >= 7") << ">=1";
        // The CAM point must be ordered before 7. The "before CAM" and "after chilling" rows above
        // split the points at that order.
        QTest::newRow("CAM point before order 7")
            << "SELECT count(*) FROM zovek_pec.v_descricao_ponto_controle WHERE ponto_controle = 'CAM' AND ordem < 7"
            << "=1";
        // Calls the anomaly routine for every carcass of the day. At least one CAM list for band A
        // must be longer than 40 characters.
        QTest::newRow("anomaly list over 40 characters")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(" AND length(pkg_historico_anomalia.concatena_anomalias_ponto_ctrl("
                                    "r.id_registro_abate, 'CAM', 0, 0, 'A')) > 40")
            << ">=1";
        QTest::newRow("rendering, both bands")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(
                       " AND EXISTS (SELECT 1 FROM zovek_pec.tipificacao_gado t WHERE "
                       "t.id_tipificacao_gado = r.id_tipificacao AND t.graxaria = 1 AND t.motivo_desclassificacao = 'GRAX')")
            << ">=1";
        QTest::newRow("rendering, band B only")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(
                       " AND r.id_tipificacao <> r.id_tipificacao_b AND EXISTS (SELECT 1 FROM "
                       "zovek_pec.tipificacao_gado t WHERE t.id_tipificacao_gado = r.id_tipificacao_b AND t.graxaria = 1)")
            << ">=1";
        // Joins the carcass's A and B addresses separately. A row counts when the two halves sit
        // in different rooms.
        QTest::newRow("band B in another room")
            << QStringLiteral("SELECT count(*) ") + r1.left(r1.indexOf(QLatin1String(" WHERE")))
                   + QStringLiteral(
                       " JOIN zovek_mat.endereco_almoxarifado a ON a.id_endereco_almoxarifado = r.id_endereco_almoxarifado "
                       "JOIN zovek_mat.endereco_almoxarifado b ON b.id_endereco_almoxarifado = r.id_endereco_almoxarifado_b "
                       "WHERE a.id_camara <> b.id_camara AND ")
                   + onD
            << ">=1";
        // Groups the day's carcasses by the room of their A address and keeps rooms holding more
        // than 8 distinct lots.
        QTest::newRow("room with more than eight lots")
            << QStringLiteral(
                   "SELECT count(*) FROM (SELECT e.id_camara FROM zovek_pec.registro_abate r JOIN "
                   "zovek_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado WHERE ")
                   + onD + QStringLiteral(" GROUP BY e.id_camara HAVING count(DISTINCT r.id_lote_abate) > 8) x")
            << ">=1";
        QTest::newRow("no classification result")
            << QStringLiteral("SELECT count(*) ") + r1 + QStringLiteral(" AND r.resultado_classificacao IS NULL")
            << ">=1";
        QTest::newRow("result NR") << QStringLiteral("SELECT count(*) ") + r1
                                          + QStringLiteral(" AND r.resultado_classificacao = 'NR'")
                                   << ">=1";
        QTest::newRow("result NE with reason")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(" AND r.resultado_classificacao = 'NE' AND r.motivo_desclassificacao IS NOT NULL")
            << ">=1";
        QTest::newRow("no SISBOV DIA") << QStringLiteral("SELECT count(*) ") + r1
                                              + QStringLiteral(" AND r.id_dia IS NULL AND r.numero_brinco IS NOT NULL")
                                       << ">=1";
        QTest::newRow("disqualified DIA")
            << QStringLiteral("SELECT count(*) ") + r1
                   + QStringLiteral(" AND r.id_dia IN (SELECT id_dia FROM zovek_pec.dia WHERE desclassificado = 1)")
            << ">=1";
        // Every DIA number must be exactly 15 digits. The regex is anchored at both ends, so a
        // longer string of digits does not match.
        QTest::newRow("SISBOV numbers of 15 digits")
            << "SELECT count(*) FROM zovek_pec.dia WHERE numero_dia !~ '^[0-9]{15}$'"
            << "=0";
        QTest::newRow("company 2 single-head lot")
            << "SELECT count(*) FROM zovek_pec.lote_abate l JOIN zovek_pec.ordem_compra_gado o USING "
               "(id_ordem_compra_gado) WHERE o.codigo_empresa = 2 AND l.data = DATE '2026-11-10' AND "
               "(SELECT count(*) FROM zovek_pec.registro_abate r WHERE r.id_lote_abate = l.id_lote_abate) = 1"
            << ">=1";
        QTest::newRow("day before") << "SELECT count(*) FROM zovek_pec.registro_abate WHERE data_abate = "
                                       "DATE '2026-11-09' AND codigo_empresa = 1"
                                    << "=4";
        // A carcass matches if either its A or its B address belongs to a warehouse of another
        // company, and no such carcass may exist.
        QTest::newRow("pieces hang in rooms of their company")
            << "SELECT count(*) FROM zovek_pec.registro_abate r JOIN zovek_mat.endereco_almoxarifado e ON "
               "e.id_endereco_almoxarifado IN (r.id_endereco_almoxarifado, r.id_endereco_almoxarifado_b) JOIN "
               "zovek_mat.almoxarifado a ON a.codigo_almoxarifado = e.codigo_almoxarifado "
               "WHERE a.codigo_empresa <> r.codigo_empresa"
            << "=0";
        QTest::newRow("company 2 rows are whole carcasses")
            << "SELECT count(*) FROM zovek_pec.registro_abate_destino d JOIN zovek_pec.registro_abate r USING "
               "(id_registro_abate) WHERE r.codigo_empresa = 2 AND d.banda <> 'AB'"
            << "=0";
    }
    // For ">=4", mid(2) gives "4". A result of "5" passes, while "<error>" fails because toInt()
    // sets ok to false. For "=30", mid(1) gives "30", which is compared as text.
    void smallDay()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expect);
        const QString got = scalar(su, sql);
        if (expect.startsWith(QLatin1String(">="))) {
            bool ok = false;
            const int n = got.toInt(&ok);
            QVERIFY2(ok && n >= expect.mid(2).toInt(), qPrintable(QStringLiteral("got %1").arg(got)));
        } else {
            QCOMPARE(got, expect.mid(1));
        }
    }

    // Reads company logos ordered by company code. The first company must have the bitmap checked
    // below, and the second must have none.
    void logo()
    {
        QSqlQuery q(su);
        QVERIFY(q.exec(QStringLiteral("SELECT codigo_empresa, logotipo FROM zovek_fis.empresa ORDER BY 1")));
        QVERIFY(q.next());
        const QByteArray bmp = q.value(1).toByteArray();
        // The "BM" signature is checked before decoding, so a value in another image format fails
        // here even if QImage could read it.
        QVERIFY(bmp.startsWith("BM"));
        // Decoding is forced to BMP rather than letting QImage guess the format from the data.
        const QImage image = QImage::fromData(bmp, "BMP");
        QCOMPARE(image.size(), QSize(120, 45));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        // The pixel test checks only a colour range, a red channel above 128 and a blue channel
        // below 64, not an exact colour.
        QVERIFY(image.pixelColor(6, 6).red() > 128 && image.pixelColor(6, 6).blue() < 64); // red badge
        QVERIFY(q.next());
        QVERIFY(q.value(1).isNull());
    }

    // Closes the two shared sessions. Both stay registered under their names until the process
    // ends.
    void cleanupTestCase()
    {
        app.close();
        su.close();
    }
};

// Runs the tests with a QCoreApplication and no GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(DbContractTest)
#include "tst_db_contract.moc"
