#pragma once
// The one QApplication of the client's test program, made on first use.

#include <QApplication>

namespace client_test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_client";
    static char* argv[] = { name, nullptr };
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace client_test
