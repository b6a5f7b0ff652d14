// Drags as the window system delivers them: the enter event goes to the
// widget under the pointer (it, or the first parent that accepts it, becomes
// the drag's target), a move follows, and the drop goes to that target.
#pragma once

#include <QStringList>

#include <memory>

class QMimeData;
class QWidget;

// Enter, move and drop over `target`, carrying `data`.
void dragAndDrop(QWidget *target, const QMimeData *data);

// What a file manager's drag of files carries here: their URLs
// ("text/uri-list") and the same URLs as text ("text/plain").
std::unique_ptr<QMimeData> fileDrag(const QStringList &paths);
