/*
 * Appends each URL it is asked to open to a list.
 */
#include "UrlCatcher.h"

namespace client_test {

void UrlCatcher::open(const QUrl& url)
{
    opened.push_back(url);
}

} // namespace client_test
