/*
 * Maps errno values to fixed Portuguese texts from one table, whether the caller holds the number
 * or only the system's own wording of it. text() looks the number up directly and falls back to a
 * numbered message. fromSystemText() compares the given text with strerror's text for each table
 * row, in both the process's locale and the C locale, and returns the row's text on the first
 * match.
 */
#include "SystemReason.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <clocale>

namespace {

struct Reason {
    int error;
    const char *text; // UTF-8
};

// Both lookups scan in order and stop at the first matching row.
constexpr std::array kReasons{
    Reason{ENOENT, "arquivo ou pasta inexistente"},
    Reason{EACCES, "permissão negada"},
    Reason{EPERM, "operação não permitida"},
    Reason{ENOTDIR, "uma parte do caminho não é uma pasta"},
    Reason{EISDIR, "é uma pasta"},
    Reason{ELOOP, "links simbólicos demais no caminho"},
    Reason{ENAMETOOLONG, "nome de arquivo longo demais"},
    Reason{ENOSPC, "não há espaço livre no dispositivo"},
    Reason{EDQUOT, "a cota de disco acabou"},
    Reason{EFBIG, "arquivo grande demais"},
    Reason{EROFS, "sistema de arquivos somente para leitura"},
    Reason{EIO, "erro de entrada/saída"},
    Reason{EEXIST, "o arquivo já existe"},
    Reason{EBUSY, "dispositivo ou recurso ocupado"},
    Reason{ETXTBSY, "arquivo de programa em uso"},
    Reason{EXDEV, "a pasta fica em outro sistema de arquivos"},
    Reason{EMFILE, "arquivos abertos demais neste programa"},
    Reason{ENFILE, "arquivos abertos demais no sistema"},
    Reason{ENOMEM, "memória insuficiente"},
    Reason{ENXIO, "dispositivo ou endereço inexistente"},
    Reason{ENODEV, "dispositivo inexistente"},
    Reason{EINVAL, "argumento inválido"},
    Reason{EAGAIN, "recurso temporariamente indisponível"},
    Reason{EINTR, "chamada interrompida"},
    Reason{ESTALE, "referência obsoleta a um arquivo de rede"},
    Reason{EPIPE, "a outra ponta fechou a saída"},
};

} // namespace

QString SystemReason::text(int error)
{
    for (const Reason &r : kReasons)
        if (r.error == error)
            return QString::fromUtf8(r.text);
    // A value outside the table, e.g. 9999, comes back as the numbered message with 9999 in it.
    return QStringLiteral("erro do sistema número %1").arg(error);
}

QString SystemReason::fromSystemText(const QString &reason)
{
    // Qt words the commonest ones itself, in English whatever the locale;
    // the others are strerror's, in the process's locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // The C locale is made once for the process; if newlocale fails, c is null and only the
    // process-locale text is compared. A text that matches no row exactly is returned unchanged.
    for (const Reason &r : kReasons)
        if (reason == QString::fromLocal8Bit(std::strerror(r.error))
            || (c && reason == QString::fromLatin1(strerror_l(r.error, c))))
            return QString::fromUtf8(r.text);
    return reason;
}
