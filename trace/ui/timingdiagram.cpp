#include "timingdiagram.h"

#include "filedialogs.h"
#include "msgbox.h"
#include "vcdwriter.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>
#include <functional>

namespace trace {

namespace {

constexpr int RowRole = Qt::UserRole;

int rowCode(const WaveRow& r) {
    return int(r.kind) * 1000 + r.signal.index();
}
WaveRow rowOf(int code) {
    WaveRow r;
    r.kind = WaveRow::Kind(code / 1000);
    r.signal = Signal::fromIndex(code % 1000);
    return r;
}

} // namespace

TimingDiagram::TimingDiagram(const TraceBuffer* buffer, const IoSymbols* symbols,
                             const FaultSet* faults, QWidget* parent)
    : QWidget(parent, Qt::Window), m_buf(buffer), m_symbols(symbols) {
    setWindowTitle(QStringLiteral("Timing diagram"));
    resize(1000, 600);

    m_filter = new QLineEdit;
    m_filter->setPlaceholderText(QStringLiteral("filter: symbol, address or meaning"));
    m_list = new QListWidget;
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_filter);
    leftLayout->addWidget(m_list);

    m_wave = new WaveView(buffer, symbols, faults);
    auto* area = new QScrollArea;
    area->setWidget(m_wave);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll = new QScrollBar(Qt::Horizontal);
    auto* zoomIn = new QPushButton(QStringLiteral("Zoom in"));
    auto* zoomOut = new QPushButton(QStringLiteral("Zoom out"));
    m_follow = new QPushButton(QStringLiteral("Follow"));
    m_follow->setCheckable(true);
    m_follow->setChecked(true);
    m_follow->setToolTip(QStringLiteral("Follow the newest tick; off pauses the view"));
    auto* clear = new QPushButton(QStringLiteral("Clear cursors"));
    auto* vcd = new QPushButton(QStringLiteral("Export VCD..."));
    auto* csv = new QPushButton(QStringLiteral("Export CSV..."));
    m_readout = new QLabel;
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_readout->setWordWrap(true);
    m_readout->setText(QStringLiteral("Click: cursor A, right click or Shift+click: cursor B, "
                                      "Ctrl+wheel: zoom, wheel: scroll"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {zoomIn, zoomOut, m_follow, clear, vcd, csv})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(area, 1);
    rightLayout->addWidget(m_scroll);
    rightLayout->addWidget(m_readout);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 740});
    auto* top = new QVBoxLayout(this);
    top->addWidget(split);

    fillList();
    showRecentlyChanged();
    connect(m_list, &QListWidget::itemChanged, this, &TimingDiagram::listChanged);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setHidden(
                !m_list->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    connect(zoomIn, &QPushButton::clicked, this, [this] { m_wave->zoom(2.0); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { m_wave->zoom(0.5); });
    connect(m_follow, &QPushButton::toggled, m_wave, &WaveView::setFollow);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_wave->setCursorA(std::nullopt);
        m_wave->setCursorB(std::nullopt);
    });
    connect(vcd, &QPushButton::clicked, this, [this] { exportAs(true); });
    connect(csv, &QPushButton::clicked, this, [this] { exportAs(false); });
    connect(m_wave, &WaveView::cursorsChanged, this,
            [this] { m_readout->setText(m_wave->readout()); });
    connect(m_wave, &WaveView::viewChanged, this, &TimingDiagram::syncScroll);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_syncing)
            return;
        m_follow->setChecked(false);
        m_wave->setView(v, m_wave->msPerPixel());
    });
    auto* pause = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(pause, &QShortcut::activated, m_follow, &QPushButton::toggle);
}

void TimingDiagram::fillList() {
    m_list->clear();
    auto add = [this](const WaveRow& r, const QString& text) {
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setData(RowRole, rowCode(r));
    };
    const std::vector<Signal> used = usedSignals(*m_symbols);
    for (const Signal& s : used) {
        const IoSymbol* sym = m_symbols->of(s);
        add(WaveRow::bit(s),
            IoSymbols::addressOf(s) + QStringLiteral("  ") +
                (sym ? sym->symbol + QStringLiteral("  ") + sym->meaning : QString()));
    }
    // Buses over the bytes that hold a used bit, and the words they start.
    for (int area = 0; area < 2; ++area) {
        bool usedByte[ImageBytes] = {};
        for (const Signal& s : used)
            if (s.output == bool(area))
                usedByte[s.byte] = true;
        const QChar a = area ? QLatin1Char('A') : QLatin1Char('E');
        for (int n = 0; n < ImageBytes; ++n)
            if (usedByte[n])
                add(WaveRow::bus(WaveRow::Byte, area, n),
                    QStringLiteral("%1B%2  byte as bus value").arg(a).arg(n));
        for (int n = 0; n + 1 < ImageBytes; n += 2)
            if (usedByte[n] || usedByte[n + 1])
                add(WaveRow::bus(WaveRow::Word, area, n),
                    QStringLiteral("%1W%2  word as bus value").arg(a).arg(n));
    }
}

void TimingDiagram::showRecentlyChanged() {
    if (m_buf->size() == 0)
        return;
    const std::int64_t last = m_buf->tick(m_buf->endTick() - 1).timeMs;
    const std::int64_t from = m_buf->tickAt(last - RecentMs) + 1;
    const QSignalBlocker block(m_list);
    for (int i = 0; i < m_list->count(); ++i) {
        const WaveRow r = rowOf(m_list->item(i)->data(RowRole).toInt());
        if (r.kind == WaveRow::Bit && !m_buf->changes(r.signal, from, m_buf->endTick()).empty())
            m_list->item(i)->setCheckState(Qt::Checked);
    }
    listChanged();
}

void TimingDiagram::listChanged() {
    std::vector<WaveRow> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            rows.push_back(rowOf(m_list->item(i)->data(RowRole).toInt()));
    m_wave->setRows(rows);
}

void TimingDiagram::choose(const std::vector<WaveRow>& rows) {
    const QSignalBlocker block(m_list);
    for (int i = 0; i < m_list->count(); ++i) {
        const WaveRow r = rowOf(m_list->item(i)->data(RowRole).toInt());
        m_list->item(i)->setCheckState(
            std::find(rows.begin(), rows.end(), r) != rows.end() ? Qt::Checked : Qt::Unchecked);
    }
    // The rows in the order asked for, list entries or not.
    m_wave->setRows(rows);
}

void TimingDiagram::showAt(std::int64_t ms) {
    m_wave->setFollow(false);
    m_wave->setView(std::max<std::int64_t>(0, ms - m_wave->spanMs() / 3), m_wave->msPerPixel());
    m_wave->setCursorA(ms);
    syncScroll();
}

void TimingDiagram::Recorded() {
    if (!isVisible())
        return;
    m_wave->recorded();
    syncScroll();
}

void TimingDiagram::syncScroll() {
    m_syncing = true;
    if (m_buf->size() > 0) {
        const std::int64_t first = m_buf->tick(m_buf->firstTick()).timeMs;
        const std::int64_t last = m_buf->tick(m_buf->endTick() - 1).timeMs;
        const std::int64_t span = m_wave->spanMs();
        m_scroll->setRange(int(first), int(std::max(first, last - span)));
        m_scroll->setPageStep(int(std::max<std::int64_t>(1, span)));
        m_scroll->setSingleStep(int(std::max<std::int64_t>(1, span / 10)));
        m_scroll->setValue(int(m_wave->viewStart()));
    }
    m_follow->setChecked(m_wave->follow());
    m_syncing = false;
}

namespace {

// Written beside and renamed over the old file only when every byte is
// written, so a failed export leaves the old file whole. The text is made
// in memory first and written in one piece, so a short write (a full disk,
// a size limit) is seen.
bool saveWhole(const QString& path, const std::function<void(QIODevice*)>& make) {
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    make(&text);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // commit() does not report a failed flush of its buffer: flush first.
    if (f.write(text.data()) != text.data().size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

bool TimingDiagram::exportVcdTo(const QString& path) const {
    return saveWhole(path, [this](QIODevice* out) { exportVcd(*m_buf, *m_symbols, out); });
}

bool TimingDiagram::exportCsvTo(const QString& path) const {
    return saveWhole(path, [this](QIODevice* out) { exportCsv(*m_buf, *m_symbols, out); });
}

void TimingDiagram::exportAs(bool vcd) {
    const QString path = trenvik::chooseSaveFile(
        this, vcd ? QStringLiteral("Export VCD") : QStringLiteral("Export CSV"),
        trenvik::exportSuggestion(m_lastExport,
                                  vcd ? QStringLiteral("trace.vcd") : QStringLiteral("trace.csv")),
        vcd ? QStringLiteral("Value change dump (*.vcd)") : QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    m_lastExport = path;
    if (!(vcd ? exportVcdTo(path) : exportCsvTo(path)))
        platform::messageBoxes().error(QStringLiteral("Cannot write \"%1\".").arg(path));
}

} // namespace trace
