#pragma once
// Loads libr08.so with dlopen and calls its exports as a host does.
#include <QString>
#include <QVariant>
#include <cstdint>

class PluginHost {
public:
    using DBSyncXEFn = void (*)(intptr_t, intptr_t, const char *);
    using SetEmpresaFn = void (*)(double);
    using ReportFn = void (*)(intptr_t, unsigned char);
    using LibExitFn = void (*)();

    // Throws std::runtime_error when the library or an export is missing.
    explicit PluginHost(const QString &path);
    ~PluginHost(); // unloads (without LibExit: call it first, as a host must)

    DBSyncXEFn DBSyncXE = nullptr;
    SetEmpresaFn SetEmpresa = nullptr;
    ReportFn Ex_F_RMapeamentoCamaraResfriamentoV6 = nullptr;
    LibExitFn LibExit = nullptr;

    void unload();
    bool loaded() const { return handle_ != nullptr; }
    // Whether the library is still mapped in the process.
    static bool isMapped(const QString &path);

    // Whether the library of the latest PluginHost (a test build, see
    // sessionValue) has a database session open.
    static bool hasOpenSession();
    bool hasSessionSeam() const { return sessionValue_ != nullptr; }
    // Runs a one-value query on the library's own session, through the
    // session seam of the test build (R08_TEST_SEAMS_PLUGIN); the value
    // comes back as text. Throws std::runtime_error without an open session.
    static QVariant sessionValue(const QString &sql);

private:
    using SessionValueFn = int (*)(const char *, char *, int);
    QString path_;
    void *handle_ = nullptr;
    SessionValueFn sessionValue_ = nullptr;
    static PluginHost *latest_;
};
