#pragma once
// The one QApplication of the platform's Qt test program, made on first use.

#include <QApplication>

namespace platform_test {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_platform_qt";
    static char* argv[] = { name, nullptr };
    // Never destroyed: Qt must not be torn down among the static destructors at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace platform_test
