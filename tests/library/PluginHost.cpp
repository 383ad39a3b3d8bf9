/*
 * Loads a shared library with dlopen and binds its exports to function pointers, so a test can
 * call them the way a host does. The constructor throws when the library or any of the four
 * required exports is missing; the session seam is optional. The newest instance is kept in a
 * static pointer, so the static session queries reach its library without being given an instance.
 * The destructor unloads and clears that pointer only if it still points here.
 */
#include "PluginHost.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <dlfcn.h>
#include <stdexcept>

PluginHost::PluginHost(const QString &path) : path_(path)
{
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
    // than at a later call; RTLD_LOCAL keeps this library's symbols away from libraries loaded
    // afterwards.
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("dlopen: ") + dlerror());
    auto sym = [this](const char *name) {
        void *s = dlsym(handle_, name);
        if (!s)
            throw std::runtime_error(std::string("missing export ") + name);
        return s;
    };
    DBSyncXE = reinterpret_cast<DBSyncXEFn>(sym("DBSyncXE"));
    SetEmpresa = reinterpret_cast<SetEmpresaFn>(sym("SetEmpresa"));
    Ex_F_RMapeamentoCamaraResfriamentoV6 = reinterpret_cast<ReportFn>(sym("Ex_F_RMapeamentoCamaraResfriamentoV6"));
    LibExit = reinterpret_cast<LibExitFn>(sym("LibExit"));
    // Plain dlsym rather than sym: a library without the seam loads normally, and hasSessionSeam
    // then reports false.
    sessionValue_ = reinterpret_cast<SessionValueFn>(dlsym(handle_, "R08TestSessionValue"));
    latest_ = this;
}

PluginHost *PluginHost::latest_ = nullptr;

PluginHost::~PluginHost()
{
    unload();
    if (latest_ == this)
        latest_ = nullptr;
}

void PluginHost::unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    sessionValue_ = nullptr;
}

bool PluginHost::isMapped(const QString &path)
{
    // RTLD_NOLOAD returns a handle only when the library is already mapped and never loads it; the
    // dlclose drops the extra reference this call took.
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

bool PluginHost::hasOpenSession()
{
    if (!latest_ || !latest_->sessionValue_)
        throw std::runtime_error("the library loaded has no session seam (load R08_TEST_SEAMS_PLUGIN)");
    char text[1024];
    return latest_->sessionValue_("SELECT 1", text, int(sizeof text)) == 1;
}

QVariant PluginHost::sessionValue(const QString &sql)
{
    if (!latest_ || !latest_->sessionValue_)
        throw std::runtime_error("the library loaded has no session seam (load R08_TEST_SEAMS_PLUGIN)");
    char text[4096];
    const int result = latest_->sessionValue_(sql.toUtf8().constData(), text, int(sizeof text));
    // Seam results: 0 means no open connection, a negative value means the buffer holds an error
    // text, and anything else means it holds the value.
    if (result == 0)
        throw std::runtime_error("the library has no open connection");
    if (result < 0)
        throw std::runtime_error(text);
    return QVariant(QString::fromUtf8(text));
}
