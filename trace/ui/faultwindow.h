#pragma once
// The instructor's fault window (Ctrl+Shift+F): the faults in force with
// their start times, and a row to add one (signal, fault, delay, start),
// remove one, or load a fault file.

#include <QWidget>

class QComboBox;
class QListWidget;
class QSpinBox;
class QDoubleSpinBox;

namespace trace {

class TraceTools;

class FaultWindow : public QWidget {
    Q_OBJECT
public:
    FaultWindow(TraceTools* tools, QWidget* parent = nullptr);
    void refresh();

    QListWidget* faultList() const { return m_list; }

private:
    void addFault();

    TraceTools* m_tools;
    QListWidget* m_list;
    QComboBox* m_signal;
    QComboBox* m_kind;
    QSpinBox* m_delay;
    QDoubleSpinBox* m_start;
    QString m_lastFile; // the fault file loaded last
};

} // namespace trace
