#pragma once
// The timing diagram window: the signals of the I/O list (by address, symbol
// and meaning) and the bytes and words as buses, ticked in a list on the
// left; their waveforms on the right with zoom, scroll, two cursors and
// pause/follow; export of the trace as VCD or CSV.

#include "waveview.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollBar;

namespace trace {

class TimingDiagram : public QWidget {
    Q_OBJECT
public:
    // The diagram opens with every bit that changed in this last stretch
    // of the recording already shown.
    static constexpr std::int64_t RecentMs = 60000;

    TimingDiagram(const TraceBuffer* buffer, const IoSymbols* symbols, const FaultSet* faults,
                  QWidget* parent = nullptr);

    WaveView* wave() const { return m_wave; }
    QListWidget* signalList() const { return m_list; }
    QLabel* readoutLabel() const { return m_readout; }
    // Ticks the list entries of these rows (and unticks the rest).
    void choose(const std::vector<WaveRow>& rows);
    // Stops following and scrolls to a time: cursor A on it, a third of
    // the view before it.
    void showAt(std::int64_t ms);
    bool exportVcdTo(const QString& path) const;
    bool exportCsvTo(const QString& path) const;

public slots:
    void Recorded();

private:
    void fillList();
    void showRecentlyChanged();
    void listChanged();
    void syncScroll();
    void exportAs(bool vcd);

    const TraceBuffer* m_buf;
    const IoSymbols* m_symbols;
    WaveView* m_wave;
    QListWidget* m_list;
    QLineEdit* m_filter;
    QScrollBar* m_scroll;
    QPushButton* m_follow;
    QLabel* m_readout;
    bool m_syncing = false;
    QString m_lastExport;
};

} // namespace trace
