// The window of the two bit-text programs: one writes a file out as bit text
// ("0"/"1" characters, eight per byte, least significant bit first) beside it
// as "<complete base>.bin", the other packs bit text back into bytes as
// "<complete base>.bit". Both show a progress bar during the job.
#pragma once

#include "toolwindow.h"

class BitTextWindow : public ToolWindow
{
    Q_OBJECT

public:
    enum class Direction { Expand, Compact };

protected:
    BitTextWindow(const ToolIdentity &identity, Direction direction, QWidget *parent);

    void runJob(QFile &input) override;

private:
    Direction direction_;
};
