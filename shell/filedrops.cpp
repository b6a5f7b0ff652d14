#include "filedrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

bool carriesLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

} // namespace

FileDropForwarder::FileDropForwarder(QWidget *window) : QObject(window)
{
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->acceptDrops())
            child->installEventFilter(this);
}

bool FileDropForwarder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (!carriesLocalFiles(static_cast<QDropEvent *>(event)->mimeData()))
            break;
        // Straight to the window's handlers: sent through the application,
        // the drop would come back to the field, which took the drag.
        parent()->event(event);
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
