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
    if (!instance && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // GUI tests run without a display unless told
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace client_test
