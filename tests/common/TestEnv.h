#pragma once
// Where the test run keeps its things; set by CTest (tests/CMakeLists.txt).
#include <QString>
#include <QtGlobal>

namespace TestEnv {
// Path of connection.txt of the per-run test cluster (login user, small day).
inline QString connectionFile()
{
    return qEnvironmentVariable("R08_TEST_CONNECTION");
}
// Folder of the per-run cluster; its Unix socket lives there too.
inline QString dbDir()
{
    return qEnvironmentVariable("R08_TEST_DB_DIR");
}
// Path of the built plug-in, for dlopen tests.
inline QString pluginPath()
{
    return qEnvironmentVariable("R08_PLUGIN");
}
inline QString sourceDir()
{
    return qEnvironmentVariable("R08_SOURCE_DIR");
}
inline QString binaryDir()
{
    return qEnvironmentVariable("R08_BINARY_DIR");
}
} // namespace TestEnv
