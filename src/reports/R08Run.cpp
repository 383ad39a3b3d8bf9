#include "R08Run.h"

#include "DbHelpers.h"
#include "Errors.h"
#include "Report.h"
#include "ReportError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using reportengine::Report;

namespace R08Rules {

int memoLineToInteger(const QString &line)
{
    auto fail = [&]() -> int { throw ConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(line)); };
    int i = 0;
    const int n = line.size();
    while (i < n && line.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (line.at(i) == QLatin1Char('-') || line.at(i) == QLatin1Char('+'))) {
        negative = line.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return fail();
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = line.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return fail();
        value = value * 10 + (c.unicode() - '0');
        if (value > qint64(2147483648LL))
            return fail();
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL || value < -2147483648LL)
        return fail();
    return int(value);
}

QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    t.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString BuildRoomCodeList(const QStringList &lines)
{
    QStringList codes;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            codes << line.trimmed();
    return codes.join(QLatin1Char(','));
}

} // namespace R08Rules

void R08Run::LoadDestinationFilter(const QStringList &lines)
{
    R08Filters &f = data_.filters;
    ClearInList(3);
    f.filtrarProcedencia = 0;
    f.listaProcedenciaFiltro.clear();
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        AddInListValue(3, QVariant(line));
        f.filtrarProcedencia = 1;
        if (!f.listaProcedenciaFiltro.trimmed().isEmpty())
            f.listaProcedenciaFiltro += QStringLiteral(", ");
        f.listaProcedenciaFiltro += line;
    }
    if (f.listaProcedenciaFiltro.trimmed().isEmpty())
        f.listaProcedenciaFiltro = QStringLiteral("<Todas>");
    f.listaProcedenciaFiltro.truncate(R08Rules::HeaderListLength);
}

void R08Run::LoadLotFilter(const QStringList &lines)
{
    R08Filters &f = data_.filters;
    ClearInList(4);
    f.filtrarLote = 0;
    f.listaLoteFiltro.clear();
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        AddInListValue(4, QVariant(R08Rules::memoLineToInteger(line)));
        f.filtrarLote = 1;
        if (!f.listaLoteFiltro.trimmed().isEmpty())
            f.listaLoteFiltro += QStringLiteral(", ");
        f.listaLoteFiltro += line;
    }
    if (f.listaLoteFiltro.trimmed().isEmpty())
        f.listaLoteFiltro = QStringLiteral("<Todas>");
    f.listaLoteFiltro.truncate(R08Rules::HeaderListLength);
}

void R08Run::readCompanyParameters(const QVariant &codigoEmpresa, bool withBandFlag)
{
    SqlQuery q;
    if (withBandFlag)
        q.setSql({QStringLiteral("select data_emissao_relatorio, utiliza_desclassificacao_banda"),
                  QStringLiteral("  from zovek_pec.parametros"),
                  QStringLiteral("  where codigo_empresa = :codigo_empresa")});
    else
        q.setSql({QStringLiteral("select data_emissao_relatorio"), QStringLiteral("  from zovek_pec.parametros"),
                  QStringLiteral("  where codigo_empresa = :codigo_empresa")});
    q.setParam(QStringLiteral("codigo_empresa"),
               codigoEmpresa.isNull() ? QVariant() : QVariant(codigoEmpresa.toDouble()));
    SqlResult r = q.run();
    bool emissao = false;
    int banda = 0;
    if (r.next()) {
        const QVariant e = r.value(0);
        emissao = !e.isNull() && e.toInt() == 1;
        if (withBandFlag) {
            const QVariant b = r.value(1);
            banda = b.isNull() ? 0 : b.toInt();
        }
    }
    data_.filters.ImprimiDataEmissao = emissao;
    if (withBandFlag)
        data_.filters.considerar_carcaca_A_AB = banda;
}

bool R08Run::prepare(const R08RunInput &input, SummaryRows summary, const std::function<void()> &whileRoomsAreRead)
{
    R08Filters &f = data_.filters;
    LoadDestinationFilter(input.destinos);
    LoadLotFilter(input.lotes);
    ClearInList(1);
    f.exibirAssinatura = input.exibirAssinatura;
    for (const QString &line : input.camaras)
        if (!line.trimmed().isEmpty())
            AddInListValue(1, QVariant(R08Rules::memoLineToInteger(line)));

    f.idLinhaProducao = input.idLinhaProducao;
    f.dataAbate = input.dataAbate;
    if (whileRoomsAreRead) {
        data_.sendRelatorio();
        try {
            whileRoomsAreRead();
        } catch (...) {
            data_.cancelSentStatements();
            throw;
        }
    }
    data_.openRelatorio();
    if (data_.cds_Relatorio->isEmpty())
        return false;

    data_.OpenClassifiedData();
    // Every code spliced into the summary passed the integer conversion above.
    if (summary == SummaryRows::Now)
        data_.openResumo(R08Rules::BuildRoomCodeList(input.camaras));
    else
        data_.prepareResumo(R08Rules::BuildRoomCodeList(input.camaras));
    f.exibirConformePara = input.exibirConformePara;
    return true;
}

namespace {
// The hidden file the pages go to before it takes the target's name. Its
// name carries the writer's process id, so a later run can tell a part
// file whose writer is gone (killed, or the machine stopped) from one that
// is being written.
QString partFilePattern(const QFileInfo &target)
{
    return target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.XXXXXX.part").arg(target.fileName()).arg(QCoreApplication::applicationPid()));
}

// Removes the part files of target left by writers that are gone: the
// process named in the file's name no longer exists and nobody holds the
// file's writer lock. A file in any doubt is left alone.
void removeStalePartFiles(const QFileInfo &target)
{
    const QDir folder = target.absoluteDir();
    const QRegularExpression name(
        QStringLiteral("^\\.%1\\.(\\d+)\\.[A-Za-z0-9]{6}\\.part$").arg(QRegularExpression::escape(target.fileName())));
    const QStringList candidates = folder.entryList({QStringLiteral(".%1.*.part").arg(target.fileName())},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        const QRegularExpressionMatch m = name.match(candidate);
        bool pidOk = false;
        const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong(&pidOk) : 0;
        if (!pidOk || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == QCoreApplication::applicationPid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(candidate));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

mode_t currentUmask()
{
    // Read without changing it; umask() itself can only set it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// An existing target keeps its mode; a new one gets what the umask leaves
// of rw-rw-rw-, as any file the user creates.
mode_t targetMode(const QByteArray &target)
{
    struct stat st {};
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}
} // namespace

QString R08Run::outputTargetProblem(const QString &path)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return QStringLiteral("A pasta de '%1' não existe.").arg(path);
    if (!folderInfo.isDir())
        return QStringLiteral("'%1' não é uma pasta.").arg(folder);
    if (target.isDir())
        return QStringLiteral("'%1' é uma pasta.").arg(path);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (::access(nativeFolder.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("Não é possível gravar na pasta '%1': %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    long nameMax = ::pathconf(nativeFolder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const QByteArray partName = QFile::encodeName(QFileInfo(partFilePattern(target)).fileName());
    if (partName.size() > nameMax)
        return QStringLiteral("O nome do arquivo '%1' é longo demais (no máximo %2 bytes).")
            .arg(target.fileName())
            .arg(nameMax - (partName.size() - QFile::encodeName(target.fileName()).size()));
    if (QFile::encodeName(partFilePattern(target)).size() >= PATH_MAX)
        return QStringLiteral("O caminho '%1' é longo demais.").arg(path);
    return {};
}

void R08Run::writeFileAtomically(const QString &path, const std::function<void(const QString &)> &write,
                                 const std::function<void(const QString &)> &partFileChanged)
{
    const QFileInfo target(path);
    removeStalePartFiles(target);
    QTemporaryFile temp(partFilePattern(target));
    if (!temp.open())
        throw R08Error(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, temp.errorString()));
    // The writer's lock, held while the file stays open here: a run that
    // looks for stale part files leaves this one alone.
    ::flock(temp.handle(), LOCK_EX | LOCK_NB);
    const auto announce = [&](const QString &part) {
        if (partFileChanged)
            partFileChanged(part);
    };
    announce(temp.fileName());
    // However this ends, the part file is renamed or removed before it
    // stops being announced.
    const auto gone = qScopeGuard([&] {
        if (temp.autoRemove())
            temp.remove();
        announce(QString());
    });

    write(temp.fileName());
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (::chmod(from.constData(), targetMode(to)) != 0)
        throw R08Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (std::rename(from.constData(), to.constData()) != 0)
        throw R08Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    temp.setAutoRemove(false);
}

int R08Run::writePdfAtomically(Report &report, const QString &path,
                               const std::function<void(const QString &)> &partFileChanged)
{
    int pages = 0;
    // Pages are painted as they are laid out; the target appears only complete.
    writeFileAtomically(
        path,
        [&](const QString &part) {
            try {
                pages = report.writePdf(part);
            } catch (const reportengine::ReportError &e) {
                // The operator knows the target, not the hidden file.
                throw R08Error(e.message().replace(part, QFileInfo(path).absoluteFilePath()));
            }
        },
        partFileChanged);
    return pages;
}
