#include "PluginHost.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <dlfcn.h>
#include <stdexcept>

PluginHost::PluginHost(const QString &path) : path_(path)
{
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
}

PluginHost::~PluginHost()
{
    unload();
}

void PluginHost::unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

bool PluginHost::isMapped(const QString &path)
{
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

QString PluginHost::openConnectionName()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("OracleConnection#")) && QSqlDatabase::database(name, false).isOpen())
            return name;
    }
    return {};
}

QVariant PluginHost::sessionValue(const QString &sql)
{
    const QString name = openConnectionName();
    if (name.isEmpty())
        throw std::runtime_error("the library has no open connection");
    QSqlQuery q(QSqlDatabase::database(name, false));
    if (!q.exec(sql) || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0);
}
