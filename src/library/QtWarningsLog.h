#pragma once
// Qt's warnings while the plug-in is loaded also go to its daily log
// (LogPDV/Notificacoes_yyMMdd.txt), where support looks: a missing font or
// a printing problem on an operator's machine is kept. Every message still
// goes on to the handler that was there before (the host's, or Qt's own),
// and unload puts that one back, so nothing of the library stays in Qt.
namespace QtWarningsLog {
void install();
void uninstall();
} // namespace QtWarningsLog
