// Files dragged onto a window's fields. A file manager's drag carries the
// files' URLs and, on this platform, the same URLs as text, so a line edit or
// text box under the pointer would take the drop and insert "file:///..."
// into its text. A FileDropForwarder hands every drag event that carries a
// local file's URL to the window's own handlers, as if it had come over the
// window itself; other drags (plain text) stay with the field.
#pragma once

#include <QObject>

class QWidget;

class FileDropForwarder : public QObject
{
    Q_OBJECT

public:
    // Watches every child of `window` that takes drops itself (line edits,
    // the viewport of a text box); the forwarder is a child of `window`.
    explicit FileDropForwarder(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
