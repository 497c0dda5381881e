#pragma once
// Stands in for the desktop's browser: records the addresses the client asks to open.

#include <QObject>
#include <QUrl>
#include <vector>

namespace client_test {

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url);
};

} // namespace client_test
