/*
 * Holds the option tables of "r08 report" and r08-host and builds from them both what parse
 * accepts and every help text. A table entry is therefore, at once, what parse takes when that
 * table is passed and what the synopsis and the options section list. parse walks the arguments
 * once, looks each name up with find, and fills a Parsed with positional arguments, values and
 * switches; it returns early at a Help or Version entry. Each help text joins fixed UTF-8 prose
 * with sections generated from the option tables and the exit-status tables, so the order of
 * entries in a table is the order shown.
 */
#include "CommandLine.h"

#include <array>

namespace CommandLine {
namespace {

// Order matters: optionsSection lists entries in this order and synopsis wraps them in it. The
// three required entries also give requiredNames its text and drive the missing-option check in
// ReportArguments::from. Both "-h" and "--help" are entries, so find maps either one to
// Kind::Help.
constexpr std::array kReportOptions{
    Option{"--connection", Kind::Value, "ARQUIVO", true, "texto de conexão (formato abaixo)"},
    Option{"--line", Kind::Value, "ID", true, "código da linha de produção"},
    Option{"--date", Kind::Value, "dd/mm/aaaa", true, "data de abate"},
    Option{"--rooms", Kind::Value, "N,N", false, "só estas câmaras (códigos separados por vírgula)"},
    Option{"--destinations", Kind::Value, "COD,COD", false, "só estes destinos (códigos separados por vírgula)"},
    Option{"--lots", Kind::Value, "N,N", false, "só estes lotes (números separados por vírgula)"},
    Option{"--hide-conforme-para", Kind::Switch, nullptr, false, "desmarca \"Exibir Conforme Para\" do formulário"},
    Option{"--signatures", Kind::Switch, nullptr, false, "marca \"Exibir Assinaturas\" do formulário"},
    Option{"--pdf", Kind::Value, "SAIDA.pdf", false, "arquivo PDF a gravar (inteiro ou nada)"},
    Option{"--xlsx", Kind::Value, "SAIDA.xlsx", false, "planilha a gravar (inteira ou nada)"},
    Option{"--help", Kind::Help, nullptr, false, "mostra esta ajuda e sai"},
    Option{"-h", Kind::Help, nullptr, false, "o mesmo que --help"},
    Option{"--version", Kind::Version, nullptr, false, "mostra a versão e sai"},
};

// --connection is required here too, so hostSynopsis shows it without brackets. The Help and
// Version entries never reach the synopsis.
constexpr std::array kHostOptions{
    Option{"--connection", Kind::Value, "ARQUIVO", true, "texto de conexão (o mesmo arquivo do r08)"},
    Option{"--company", Kind::Value, "N", false, "chama SetEmpresa com este código de empresa"},
    Option{"--modeless", Kind::Switch, nullptr, false, "formulário não modal; sai quando as janelas se fecham"},
    Option{"--library", Kind::Value, "CAMINHO", false, "o plug-in a carregar (padrão: o instalado)"},
    Option{"--no-app", Kind::Switch, nullptr, false, "não cria a QApplication: o plug-in cria a sua"},
    Option{"--help", Kind::Help, nullptr, false, "mostra esta ajuda e sai"},
    Option{"-h", Kind::Help, nullptr, false, "o mesmo que --help"},
    Option{"--version", Kind::Version, nullptr, false, "mostra a versão e sai"},
};

// One row of the "Status de saída" section: the number the program ends with and the line that
// explains it.
struct ExitStatus {
    int code;
    const char *meaning;
};

constexpr std::array kReportExitStatuses{
    ExitStatus{0, "relatório gravado"},
    ExitStatus{1, "falha do banco de dados ou da gravação do arquivo (a mensagem diz qual)"},
    ExitStatus{2, "entrada inválida (vista antes de ir ao banco): uma linha diz o quê"},
    ExitStatus{3, "nenhum mapeamento encontrado para os filtros; nada é gravado"},
};

constexpr std::array kHostExitStatuses{
    ExitStatus{0, "o formulário foi fechado"},
    ExitStatus{1, "falha (arquivo de conexão, tela, plug-in ou banco): uma linha diz qual"},
    ExitStatus{2, "opções inválidas: uma linha diz o quê"},
};

// Descriptions, value names and prose blocks hold accented Portuguese, so they are decoded as
// UTF-8. Option names are plain ASCII and go through QLatin1String instead.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The option as the help shows it: the name, plus a space and the value name for Value options, as
// in "--line ID". The null valueName of the other kinds is never read, because of the kind check.
QString label(const Option &o)
{
    QString l = QLatin1String(o.name);
    if (o.kind == Kind::Value)
        l += QLatin1Char(' ') + u8(o.valueName);
    return l;
}

// "--line ID", "[--rooms N,N]", "[--signatures]"
QString synopsisPiece(const Option &o)
{
    return o.required ? label(o) : QLatin1Char('[') + label(o) + QLatin1Char(']');
}

// The command and its value options and switches, wrapped at 80 columns,
// continuation lines under the first option.
QString synopsis(const QString &start, std::span<const Option> table)
{
    // Continuation lines start one column past the command text, so they line up under the first
    // option. With start "  r08 report" (12 characters), indent is 13 spaces.
    const QString indent(start.size() + 1, QLatin1Char(' '));
    QString text = start;
    qsizetype column = text.size();
    for (const Option &o : table) {
        // Help and Version are left out here; the help texts give them their own usage lines.
        if (o.kind != Kind::Value && o.kind != Kind::Switch)
            continue;
        const QString piece = synopsisPiece(o);
        // column is the width of the current line. A piece that would pass 80, counting its
        // leading space, starts a new line: at column 70, " [--signatures]" (15 characters) would
        // reach 85, so it wraps. A piece wider than the room left on a fresh line still goes there
        // unbroken.
        if (column + 1 + piece.size() > 80) {
            text += QLatin1Char('\n') + indent + piece;
            column = indent.size() + piece.size();
        } else {
            text += QLatin1Char(' ') + piece;
            column += 1 + piece.size();
        }
    }
    return text;
}

QString optionsSection(std::span<const Option> table)
{
    // width is the longest label in the table, so every description starts in one column. For the
    // report table that is "--destinations COD,COD" (22 characters); leftJustified(24) then leaves
    // at least two spaces before each description.
    qsizetype width = 0;
    for (const Option &o : table)
        width = qMax(width, label(o).size());
    QString text = QStringLiteral("Opções:\n");
    for (const Option &o : table) {
        text += QStringLiteral("  ") + label(o).leftJustified(width + 2) + u8(o.description);
        // The same required flag that requiredNames and ReportArguments::from read.
        if (o.required)
            text += QStringLiteral("; obrigatória");
        text += QLatin1Char('\n');
    }
    // This trailing note describes how parse splits "--name=value" and stops at "--"; it must stay
    // in step with parse.
    return text
           + u8("O valor vem depois de um espaço ou de '=' (--connection=ARQUIVO); \"--\"\n"
                "encerra as opções.\n");
}

// A template over N, so the report and host status tables, which differ in length, can both be
// passed by reference.
template <std::size_t N>
QString exitSection(const std::array<ExitStatus, N> &statuses)
{
    QString text = QStringLiteral("Status de saída:\n");
    for (const ExitStatus &s : statuses)
        text += QStringLiteral("  %1  %2\n").arg(s.code).arg(u8(s.meaning));
    return text;
}

QString connectionSection()
{
    return u8("Arquivo de conexão: um NOME=valor por linha, por exemplo\n"
              "  SERVER NAME=host=/caminho/do/cluster port=5432 dbname=r08\n"
              "  USER NAME=r08_app\n"
              "  PASSWORD=senha\n"
              "  DEFAULT COMPANY=1\n"
              "SERVER NAME é uma string de conexão da libpq (host, hostaddr, port, dbname e\n"
              "outras palavras-chave) ou só o nome do banco. USER NAME e PASSWORD são o\n"
              "usuário de login e a sua senha. Os três são obrigatórios e não podem ficar\n"
              "vazios (só espaços contam como vazio). DEFAULT COMPANY, opcional, é o código\n"
              "numérico da empresa da sessão. Os nomes valem sem distinção de maiúsculas.\n"
              "O arquivo é um arquivo comum de até 64 KB e contém a senha: ele deve\n"
              "pertencer a você e ter modo 0600 (chmod 600 ARQUIVO), senão é recusado.\n"
              "\n"
              "Tempos limite, em segundos (0: sem limite): R08_CONNECT_TIMEOUT (15),\n"
              "R08_LOCK_TIMEOUT (30) e R08_STATEMENT_TIMEOUT (600; os dois últimos até\n"
              "2147483), ou as mesmas chaves em minúsculas no arquivo de configurações.");
}

QString outputSection()
{
    return u8("Cada arquivo aparece inteiro ou não aparece: é gravado ao lado do destino e\n"
              "renomeado no fim. Por isso \"-\" (a saída padrão) não é aceito como --pdf\n"
              "ou --xlsx: dê o nome de um arquivo comum. Sem tela, o r08 desenha as\n"
              "páginas sem janela (QT_QPA_PLATFORM=offscreen, a não ser que se defina\n"
              "outra plataforma).\n");
}

} // namespace

// A linear search for an exact name; there is no prefix matching, so "--conn" is unknown. With
// duplicate names, the first entry wins.
const Option *find(std::span<const Option> table, QStringView name)
{
    for (const Option &o : table)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

Parsed parse(std::span<const Option> table, const QStringList &arguments)
{
    Parsed parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Every argument after "--" is positional, even one that starts with '-'.
        if (argument == QLatin1String("--")) {
            parsed.positional += arguments.mid(i + 1);
            break;
        }
        // A lone "-" or any word that does not start with '-' is positional. A short argument
        // other than "-h", such as "-x", falls through to the lookup and is refused as unknown.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            parsed.positional << argument; // "-" too, as GNU tools read it
            continue;
        }
        // "--name=value": the value starts after the first '='.
        const qsizetype equals = argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? argument : argument.left(equals);
        const Option *option = find(table, name);
        if (!option)
            throw UsageError{QStringLiteral("Opção desconhecida: %1").arg(name)};
        // "--help=x" or "--signatures=1" is refused rather than having its value dropped without a
        // word.
        if (option->kind != Kind::Value && equals >= 0)
            throw UsageError{QStringLiteral("A opção %1 não aceita valor.").arg(name)};
        switch (option->kind) {
        // Help and Version return at once and later arguments are never examined, so "r08 --help
        // --bogus" still shows the help.
        case Kind::Help:
            parsed.help = true;
            return parsed;
        case Kind::Version:
            parsed.version = true;
            return parsed;
        case Kind::Switch:
            // A repeated switch is accepted; the set keeps one entry.
            parsed.switches.insert(name);
            break;
        case Kind::Value:
            // The second occurrence is refused whether either one used '=' or a separate argument.
            if (parsed.values.contains(name))
                throw UsageError{QStringLiteral("Opção repetida: %1").arg(name)};
            // "--pdf=" stores an empty value, which ReportArguments::from treats as absent.
            if (equals >= 0)
                parsed.values.insert(name, argument.mid(equals + 1));
            else if (i + 1 < arguments.size())
                parsed.values.insert(name, arguments.at(++i));
            else
                throw UsageError{QStringLiteral("Falta o valor da opção %1").arg(name)};
            break;
        }
    }
    return parsed;
}

std::span<const Option> reportOptions()
{
    return kReportOptions;
}

std::span<const Option> hostOptions()
{
    return kHostOptions;
}

// Only the report table is read. Its entries give "--connection, --line, --date".
QString requiredNames()
{
    QStringList names;
    for (const Option &o : kReportOptions)
        if (o.required)
            names << QLatin1String(o.name);
    return names.join(QStringLiteral(", "));
}

QString version(const QString &program)
{
    // R08_VERSION is pasted next to " " as a string literal, so the macro must expand to one.
    return program + QStringLiteral(" " R08_VERSION);
}

QString reportSynopsis(const QString &lead)
{
    return synopsis(lead + QStringLiteral("r08 report"), kReportOptions);
}

QString hostSynopsis(const QString &lead)
{
    return synopsis(lead + QStringLiteral("r08-host"), kHostOptions);
}

// The same sections as reportHelp, behind a description of the program and extra usage lines for
// --help and --version.
QString programHelp()
{
    return u8("r08: o relatório \"R08 - Mapeamento de Câmaras de Resfriamento\" sem janela,\n"
              "para uso agendado ou automático. Gera o mesmo relatório do formulário de\n"
              "filtros e o grava em PDF, em planilha (.xlsx) ou nos dois.\n\n"
              "Uso:\n")
           + reportSynopsis(QStringLiteral("  "))
           + u8("\n  r08 report --help\n"
                "  r08 --help\n"
                "  r08 --version\n\n")
           + optionsSection(kReportOptions) + QLatin1Char('\n') + outputSection() + QLatin1Char('\n')
           + exitSection(kReportExitStatuses) + QLatin1Char('\n') + connectionSection();
}

QString reportHelp()
{
    return u8("Uso:\n") + reportSynopsis(QStringLiteral("  "))
           + u8("\n\nGera o relatório da linha de produção na data de abate, com os mesmos\n"
                "filtros e opções do formulário, e o grava em PDF (--pdf), em planilha\n"
                "(--xlsx) ou nos dois; um deles é obrigatório. Sem --rooms,\n"
                "--destinations ou --lots, entram todas as câmaras, destinos ou lotes do dia.\n\n")
           + optionsSection(kReportOptions) + QLatin1Char('\n') + outputSection() + QLatin1Char('\n')
           + exitSection(kReportExitStatuses) + QLatin1Char('\n') + connectionSection();
}

// Has no outputSection, since this text describes opening the form rather than writing files, and
// it ends with the host exit statuses.
QString hostHelp()
{
    return u8("r08-host: abre o formulário \"R08 - Mapeamento de Câmaras de Resfriamento\"\n"
              "carregando o plug-in libr08.so como o ERP o carrega: DBSyncXE com o texto\n"
              "de conexão, SetEmpresa (com --company), o formulário e LibExit.\n\n"
              "Uso:\n")
           + hostSynopsis(QStringLiteral("  "))
           + u8("\n  r08-host --help\n"
                "  r08-host --version\n\n")
           + optionsSection(kHostOptions)
           + u8("\nPrecisa de uma tela (DISPLAY ou WAYLAND_DISPLAY); sem tela, use r08 report.\n"
                "Sem --library, o plug-in é procurado na pasta privada instalada\n"
                "(lib/<arquitetura>/r08/) e depois ao lado do programa.\n\n")
           + exitSection(kHostExitStatuses) + QLatin1Char('\n') + connectionSection();
}

} // namespace CommandLine
