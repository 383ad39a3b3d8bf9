#include "CommandLine.h"

#include <QStringList>
#include <array>

namespace CommandLine {
namespace {

constexpr std::array kOptions{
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

struct ExitStatus {
    int code;
    const char *meaning;
};

constexpr std::array kExitStatuses{
    ExitStatus{0, "relatório gravado"},
    ExitStatus{1, "falha do banco de dados ou da gravação do arquivo (a mensagem diz qual)"},
    ExitStatus{2, "entrada inválida (vista antes de ir ao banco): uma linha diz o quê"},
    ExitStatus{3, "nenhum mapeamento encontrado para os filtros; nada é gravado"},
};

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// "--line ID", "[--rooms N,N]", "[--signatures]"
QString synopsisPiece(const Option &o)
{
    QString piece = QLatin1String(o.name);
    if (o.kind == Kind::Value)
        piece += QLatin1Char(' ') + u8(o.valueName);
    return o.required ? piece : QLatin1Char('[') + piece + QLatin1Char(']');
}

QString optionsSection()
{
    auto label = [](const Option &o) {
        QString l = QLatin1String(o.name);
        if (o.kind == Kind::Value)
            l += QLatin1Char(' ') + u8(o.valueName);
        return l;
    };
    qsizetype width = 0;
    for (const Option &o : kOptions)
        width = qMax(width, label(o).size());
    QString text = QStringLiteral("Opções:\n");
    for (const Option &o : kOptions) {
        text += QStringLiteral("  ") + label(o).leftJustified(width + 2) + u8(o.description);
        if (o.required)
            text += QStringLiteral("; obrigatória");
        text += QLatin1Char('\n');
    }
    return text;
}

QString exitSection()
{
    QString text = QStringLiteral("Status de saída:\n");
    for (const ExitStatus &s : kExitStatuses)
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
              "O arquivo é um arquivo comum de até 64 KB e contém a senha: guarde-o com\n"
              "modo 0600.\n"
              "\n"
              "Tempos limite, em segundos (0: sem limite): R08_CONNECT_TIMEOUT (15),\n"
              "R08_LOCK_TIMEOUT (30) e R08_STATEMENT_TIMEOUT (600; os dois últimos até\n"
              "2147483), ou as mesmas chaves em minúsculas no arquivo de configurações.");
}

} // namespace

std::span<const Option> options()
{
    return kOptions;
}

const Option *find(QStringView name)
{
    for (const Option &o : kOptions)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

QString requiredNames()
{
    QStringList names;
    for (const Option &o : kOptions)
        if (o.required)
            names << QLatin1String(o.name);
    return names.join(QStringLiteral(", "));
}

QString version()
{
    return QStringLiteral("r08 " R08_VERSION);
}

QString reportSynopsis(const QString &lead)
{
    // Wrapped at 80 columns, continuation lines under the first option.
    const QString start = lead + QStringLiteral("r08 report");
    const QString indent(start.size() + 1, QLatin1Char(' '));
    QString text = start;
    qsizetype column = text.size();
    for (const Option &o : kOptions) {
        if (o.kind != Kind::Value && o.kind != Kind::Switch)
            continue;
        const QString piece = synopsisPiece(o);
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
           + optionsSection() + QLatin1Char('\n') + exitSection() + QLatin1Char('\n') + connectionSection();
}

QString reportHelp()
{
    return u8("Uso:\n") + reportSynopsis(QStringLiteral("  "))
           + u8("\n\nGera o relatório da linha de produção na data de abate, com os mesmos\n"
                "filtros e opções do formulário, e o grava em PDF (--pdf), em planilha\n"
                "(--xlsx) ou nos dois; um deles é obrigatório. Sem --rooms,\n"
                "--destinations ou --lots, entram todas as câmaras, destinos ou lotes do dia.\n\n")
           + optionsSection() + QLatin1Char('\n') + exitSection() + QLatin1Char('\n') + connectionSection();
}

} // namespace CommandLine
