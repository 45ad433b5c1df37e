#include "faultwindow.h"

#include "datafolders.h"
#include "faultfile.h"
#include "filedialogs.h"
#include "tracetools.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace trace {

FaultWindow::FaultWindow(TraceTools* tools, QWidget* parent)
    : QWidget(parent, Qt::Window), m_tools(tools) {
    setWindowTitle(QStringLiteral("Instructor faults"));
    resize(620, 360);
    m_list = new QListWidget;
    m_signal = new QComboBox;
    for (const Signal& s : usedSignals(tools->Symbols())) {
        const IoSymbol* sym = tools->Symbols().of(s);
        m_signal->addItem(IoSymbols::addressOf(s) +
                              (sym ? QStringLiteral("  ") + sym->symbol : QString()),
                          s.index());
    }
    m_kind = new QComboBox;
    const FaultKind kinds[] = {FaultKind::StuckAt0, FaultKind::StuckAt1, FaultKind::Inverted,
                               FaultKind::Delayed,  FaultKind::Dead,     FaultKind::StuckOn};
    for (FaultKind k : kinds) {
        Fault f;
        f.kind = k;
        m_kind->addItem(k == FaultKind::Delayed ? QStringLiteral("delayed") : describe(f), int(k));
    }
    m_delay = new QSpinBox;
    m_delay->setRange(1, 60000);
    m_delay->setValue(500);
    m_delay->setSuffix(QStringLiteral(" ms"));
    m_start = new QDoubleSpinBox;
    m_start->setRange(0, 86400);
    m_start->setSuffix(QStringLiteral(" s"));
    m_start->setPrefix(QStringLiteral("at "));
    auto* add = new QPushButton(QStringLiteral("Add"));
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    auto* load = new QPushButton(QStringLiteral("Load file..."));
    auto* clear = new QPushButton(QStringLiteral("Clear all"));

    auto* row = new QHBoxLayout;
    row->addWidget(m_signal, 1);
    row->addWidget(m_kind);
    row->addWidget(m_delay);
    row->addWidget(m_start);
    row->addWidget(add);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(load);
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral(
        "Faults act between the field and the PLC; the field, switchboard and PLC panel do not "
        "show them. Times count from the trainer's start.")));
    top->addWidget(m_list, 1);
    top->addLayout(row);
    top->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &FaultWindow::addFault);
    connect(remove, &QPushButton::clicked, this, [this] {
        m_tools->Faults().removeAt(m_list->currentRow());
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_tools->Faults().clear();
        refresh();
    });
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = trenvik::chooseOpenFile(
            this, QStringLiteral("Load faults"), trenvik::programDialogFolder(m_lastFile),
            QStringLiteral("Fault files (*.faults *.txt);;All files (*)"));
        m_lastFile = path.isEmpty() ? m_lastFile : path;
        if (!path.isEmpty()) {
            m_tools->LoadFaults(path);
            refresh();
        }
    });
    refresh();
}

void FaultWindow::refresh() {
    m_list->clear();
    const std::int64_t now = m_tools->Now();
    for (const Fault& f : m_tools->Faults().all()) {
        const IoSymbol* sym = m_tools->Symbols().of(f.signal);
        QString text = IoSymbols::addressOf(f.signal) +
                       (sym ? QStringLiteral("  ") + sym->symbol : QString()) +
                       QStringLiteral("  ") + describe(f);
        if (f.startMs > 0)
            text += QStringLiteral("  from %1 s").arg(double(f.startMs) / 1000.0);
        text += now >= f.startMs ? QStringLiteral("  (active)") : QStringLiteral("  (waiting)");
        m_list->addItem(text);
    }
}

void FaultWindow::addFault() {
    Fault f;
    f.signal = Signal::fromIndex(m_signal->currentData().toInt());
    f.kind = FaultKind(m_kind->currentData().toInt());
    f.delayMs = m_delay->value();
    f.startMs = std::llround(m_start->value() * 1000.0);
    if (isInputKind(f.kind) == f.signal.output)
        return; // an input fault on an output or the other way round
    for (int i = int(m_tools->Faults().all().size()) - 1; i >= 0; --i)
        if (m_tools->Faults().all()[std::size_t(i)].signal == f.signal)
            m_tools->Faults().removeAt(i);
    m_tools->Faults().add(f);
    refresh();
}

} // namespace trace
