/*
 * Pushes Qt's override cursor on construction and pops it on destruction; m_set records whether
 * there is one to pop.
 */
#include "client/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace client {

WaitCursor::WaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_set = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace client
