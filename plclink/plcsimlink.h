#pragma once
// The link window: a hidden window that owns the PLC control S7ProSim1 and
// carries the process image between the trainer and the PLC. Its operations
// are the link: OpenLink / CloseLink (the connect button), ReadOutputs and
// WriteInputs (the scan cycle and every panel event). Any failed call closes
// the link, tells the user in a warning box and leaves the program running
// unconnected with all outputs 0.

#include "panels.h"
#include "s7prosim.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class TfrmPLCSIMlink : public QWidget, public PlcLinkOps {
    Q_OBJECT

public:
    // Creates the control (talking to the PLC over the local link) and
    // registers the window as the program's link.
    explicit TfrmPLCSIMlink(QWidget* parent = nullptr);
    // FormDestroy: closes the link.
    ~TfrmPLCSIMlink() override;

    TS7ProSim* S7ProSim1;

    void OpenLink() override;
    void CloseLink() override;
    void ReadOutputs() override;
    void WriteInputs() override;

    // The text shown for a PLC status code ("\r" breaks the line).
    static QString LinkErrorText(std::int32_t code);

    void FormDestroy();
    void S7ProSim1PLCSimStateChanged(const QString& NewState);
    void S7ProSim1ConnectionError(const QString& ControlEngine, qint32 Error);
};
