#pragma once
// The one Qt application of the client's benchmark program: a widget application on Qt's
// offscreen platform unless the caller chose one. Made on first use, never destroyed.

#include <QApplication>

namespace benchclient {

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_client";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QApplication(argc, argv);
    return *instance;
}

} // namespace benchclient
