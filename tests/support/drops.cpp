/*
 * Simulates a file drag onto a widget by sending it the drag events directly, and builds the URL
 * payload for such a drag.
 */
#include "drops.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

void dragAndDrop(QWidget *target, const QMimeData *data)
{
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns only after delivery and does not take ownership, so each event can live on
    // the stack.
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

std::unique_ptr<QMimeData> fileDrag(const QStringList &paths)
{
    QList<QUrl> urls;
    QStringList lines;
    for (const QString &path : paths) {
        urls << QUrl::fromLocalFile(path);
        lines << urls.last().toString();
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}
