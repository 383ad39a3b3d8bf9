#pragma once
// What an exception_ptr holds, as text (empty for none or for what is no
// std::exception): for tests that check what a run or a body threw.
#include <QString>
#include <exception>

inline QString whatOf(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {}
    return {};
}
