#include "programstatuswindow.h"

#include "source/sources.h"
#include "source/symbols.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

namespace softplc {

namespace {

const QColor NotRun(160, 160, 160);
const QColor Ran(0, 0, 0);
const QColor RloOne(0, 128, 0);

// Runs of blanks made one, upper case: "E     0.0" -> "E 0.0".
QString normalised(const QString& s) {
    return s.simplified().toUpper();
}

// Splits a source line into statement and comment ("//" to the end).
void splitComment(const QString& line, QString& statement, QString& comment) {
    const int at = line.indexOf(QStringLiteral("//"));
    statement = (at < 0 ? line : line.left(at)).trimmed();
    comment = at < 0 ? QString() : line.mid(at + 2).trimmed();
}

// The operand of a statement: the text after the mnemonic, without a label
// and the trailing ';'.
QString operandOf(QString s) {
    if (const int colon = s.indexOf(':');
        colon > 0 && !s.left(colon).contains(' ') && !s.left(colon).contains('"'))
        s = s.mid(colon + 1);
    s = s.trimmed();
    if (s.endsWith(';'))
        s.chop(1);
    const int space = s.indexOf(' ');
    return space < 0 ? QString() : s.mid(space + 1).trimmed();
}

QString stwText(std::uint16_t w) {
    QString s;
    for (int i = 8; i >= 0; --i)
        s += (w >> i) & 1 ? '1' : '0';
    return s;
}

QComboBox* formatBox(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItem(QStringLiteral("DEC"), int(ValueFormat::Dec));
    c->addItem(QStringLiteral("HEX"), int(ValueFormat::Hex));
    c->addItem(QStringLiteral("BIN"), int(ValueFormat::Bin));
    c->addItem(QStringLiteral("REAL"), int(ValueFormat::Real));
    c->addItem(QStringLiteral("S5TIME/TIME"), int(ValueFormat::Time));
    return c;
}

} // namespace

TfrmProgramStatus::TfrmProgramStatus(SoftPlc& plc, QWidget* parent)
    : QWidget(parent, Qt::Window), plc_(plc) {
    setWindowTitle(QStringLiteral("Program status"));
    resize(980, 560);
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    labCaption = new QLabel(this);
    QFont bold = labCaption->font();
    bold.setBold(true);
    labCaption->setFont(bold);
    labCaption->setTextFormat(Qt::PlainText);
    bar->addWidget(labCaption);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Block:"), this));
    cmbBlock = new QComboBox(this);
    cmbBlock->setToolTip(QStringLiteral("Go to the block's first line"));
    bar->addWidget(cmbBlock);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("ACCU 1:"), this));
    cmbAccu1 = formatBox(this);
    cmbAccu1->setToolTip(QStringLiteral("Display format of ACCU 1 and of the operand values"));
    bar->addWidget(cmbAccu1);
    bar->addWidget(new QLabel(QStringLiteral("ACCU 2:"), this));
    cmbAccu2 = formatBox(this);
    cmbAccu2->setToolTip(QStringLiteral("Display format of ACCU 2"));
    bar->addWidget(cmbAccu2);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Trigger line:"), this));
    spnTrigger = new QSpinBox(this);
    spnTrigger->setRange(0, 999999);
    spnTrigger->setSpecialValueText(QStringLiteral("off"));
    spnTrigger->setKeyboardTracking(false);
    spnTrigger->setToolTip(
        QStringLiteral("Show only cycles in which the statement on this line ran with RLO 1"));
    bar->addWidget(spnTrigger);
    btnHold = new QPushButton(QStringLiteral("Hold"), this);
    btnHold->setCheckable(true);
    btnHold->setToolTip(QStringLiteral("Freeze the view on the cycle shown"));
    bar->addWidget(btnHold);
    top->addLayout(bar);

    grdStatus = new QTableWidget(0, ColumnCount, this);
    grdStatus->setHorizontalHeaderLabels({QStringLiteral("Line"), QStringLiteral("Statement"),
                                          QStringLiteral("RLO"), QStringLiteral("STA"),
                                          QStringLiteral("STW"), QStringLiteral("ACCU 1"),
                                          QStringLiteral("ACCU 2"), QStringLiteral("Operand"),
                                          QStringLiteral("Symbol"), QStringLiteral("Comment")});
    grdStatus->horizontalHeaderItem(ColStw)->setToolTip(
        QStringLiteral("Status word: BR CC1 CC0 OV OS OR STA RLO /FC"));
    grdStatus->verticalHeader()->hide();
    grdStatus->verticalHeader()->setDefaultSectionSize(18);
    grdStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStatus->setWordWrap(false);
    grdStatus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grdStatus->horizontalHeader()->setStretchLastSection(true);
    grdStatus->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {44, 200, 36, 36, 80, 110, 110, 110, 130};
    for (int c = 0; c < ColComment; ++c)
        grdStatus->setColumnWidth(c, widths[c]);
    top->addWidget(grdStatus, 1);
    labCycle = new QLabel(this);
    labCycle->setTextFormat(Qt::PlainText);
    top->addWidget(labCycle);

    connect(cmbAccu1, &QComboBox::currentIndexChanged, this, [this] { showSnapshot(); });
    connect(cmbAccu2, &QComboBox::currentIndexChanged, this, [this] { showSnapshot(); });
    connect(btnHold, &QPushButton::toggled, this, [this](bool held) {
        btnHold->setText(held ? QStringLiteral("Held") : QStringLiteral("Hold"));
        if (!held)
            refreshStatus();
    });
    connect(spnTrigger, &QSpinBox::valueChanged, this,
            [this](int line) { plc_.setMonitoring(isVisible(), std::uint32_t(line)); });
    connect(cmbBlock, &QComboBox::activated, this, [this](int i) {
        const int row = RowOfLine(cmbBlock->itemData(i).toInt());
        if (row >= 0) {
            grdStatus->scrollToItem(grdStatus->item(row, 0), QAbstractItemView::PositionAtTop);
            grdStatus->selectRow(row);
        }
    });
    connect(grdStatus->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { watchVisibleLines(); });
    tmrStatus = new QTimer(this);
    tmrStatus->setInterval(200);
    connect(tmrStatus, &QTimer::timeout, this, &TfrmProgramStatus::refreshStatus);
    refreshStatus();
}

TfrmProgramStatus::~TfrmProgramStatus() {
    plc_.setMonitoring(false, 0);
    plc_.setMonitoredLines(0, 0);
}

void TfrmProgramStatus::showEvent(QShowEvent* e) {
    watchVisibleLines();
    plc_.setMonitoring(true, std::uint32_t(spnTrigger->value()));
    tmrStatus->start();
    QWidget::showEvent(e);
}

void TfrmProgramStatus::hideEvent(QHideEvent* e) {
    plc_.setMonitoring(false, 0);
    plc_.setMonitoredLines(0, 0); // others (the headless listing) want every line
    watched_ = {0, 0};
    tmrStatus->stop();
    QWidget::hideEvent(e);
}

void TfrmProgramStatus::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    watchVisibleLines();
}

void TfrmProgramStatus::watchVisibleLines() {
    const int rows = grdStatus->rowCount();
    int top = grdStatus->rowAt(0);
    int bottom = grdStatus->rowAt(grdStatus->viewport()->height() - 1);
    if (top < 0)
        top = 0;
    if (bottom < 0)
        bottom = rows - 1;
    // No rows: a line range that holds no statement, so nothing is recorded.
    const std::pair<int, int> lines =
        rows == 0 ? std::pair{INT_MAX, INT_MAX} : std::pair{top + 1, bottom + 1};
    if (lines == watched_ || !isVisible())
        return;
    watched_ = lines;
    plc_.setMonitoredLines(std::uint32_t(lines.first), std::uint32_t(lines.second));
}

void TfrmProgramStatus::refreshStatus() {
    if (btnHold->isChecked())
        return;
    const QString path = plc_.snapshot().programFile;
    if (path != path_)
        loadSource(path);
    auto snap = plc_.monitor().latest();
    // A cycle of an earlier program is not shown over the new source.
    if (snap && snap->layout && path_.isEmpty())
        snap.reset();
    if (snap && snap->layout && snap->layout->serial != layoutSerial_) {
        layoutSerial_ = snap->layout->serial;
        loadSource(path_); // the file was loaded again: show what the CPU runs
        fillBlocks(*snap->layout);
        // A new program opens at OB 1, past the file's opening comments.
        if (cmbBlock->count() > 0)
            if (const int row = RowOfLine(cmbBlock->itemData(0).toInt()); row >= 0)
                grdStatus->scrollToItem(grdStatus->item(row, 0), QAbstractItemView::PositionAtTop);
    }
    shown_ = std::move(snap);
    watchVisibleLines();
    showSnapshot();
}

void TfrmProgramStatus::loadSource(const QString& path) {
    path_ = path;
    lines_.clear();
    symbols_.clear();
    QFile f(path);
    // A program of several sources shows them as the CPU numbers its lines:
    // one after the other, each after a line with its name.
    const QStringList files = plc_.snapshot().programFiles;
    std::vector<std::string> sourcePaths;
    for (const QString& file : files)
        sourcePaths.push_back(QFile::encodeName(file).toStdString());
    if (sourcePaths.empty())
        sourcePaths.push_back(QFile::encodeName(path).toStdString());
    if (!path.isEmpty() && (files.size() > 1 || f.open(QIODevice::ReadOnly))) {
        QString text;
        if (files.size() > 1) {
            std::vector<SourceFile> sources;
            std::string why;
            readSourceFiles(sourcePaths, MaxProgramFileBytes, sources, why);
            text = QString::fromStdString(joinSources(sources));
        } else {
            const QByteArray bytes = f.read(MaxProgramFileBytes);
            QStringDecoder utf8(QStringDecoder::Utf8);
            text = utf8(bytes);
            if (utf8.hasError())
                text = QString::fromLatin1(bytes);
        }
        lines_ = text.split('\n');
        if (!lines_.isEmpty() && lines_.last().isEmpty())
            lines_.removeLast();
        for (QString& l : lines_)
            if (l.endsWith('\r'))
                l.chop(1);
        // A bad table gives what it could read: symbols are a help here.
        SymbolTable table;
        loadProgramSymbols(sourcePaths, plc_.options().symbolFiles, table);
        for (const Symbol& s : table.symbols()) {
            if (s.address.kind == OperandKind::None)
                continue;
            const QString name = QString::fromStdString(s.name);
            for (Mnemonics set : {Mnemonics::German, Mnemonics::English}) {
                const QString address = QString::fromStdString(s.addressText(set));
                symbols_.insert(normalised(address), name);
            }
            symbols_.insert(normalised('"' + name + '"'),
                            QString::fromStdString(
                                s.addressText(plc_.options().parse.mnemonics == Mnemonics::English
                                                  ? Mnemonics::English
                                                  : Mnemonics::German)));
        }
    }
    labCaption->setText(path.isEmpty() ? QStringLiteral("No program loaded")
                                       : QFileInfo(path).fileName());
    grdStatus->setRowCount(int(lines_.size()));
    for (int r = 0; r < lines_.size(); ++r) {
        QString statement, comment;
        splitComment(lines_[r], statement, comment);
        const QString cells[ColumnCount] = {
            QString::number(r + 1), statement, {}, {}, {}, {}, {}, {},
            symbolFor(statement),   comment};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == ColLine)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdStatus->setItem(r, c, item);
        }
    }
}

void TfrmProgramStatus::fillBlocks(const MonitorLayout& layout) {
    cmbBlock->clear();
    int shownKind = -1, shownNumber = -1;
    for (const StatementInfo& s : layout.statements) {
        if (int(s.blockKind) == shownKind && s.blockNumber == shownNumber)
            continue;
        shownKind = int(s.blockKind);
        shownNumber = s.blockNumber;
        const char* kind = s.blockKind == BlockKind::OB   ? "OB"
                           : s.blockKind == BlockKind::FC ? "FC"
                                                          : "FB";
        // The block's header: the last line above its first statement that
        // opens a block, else that statement.
        int line = int(s.line);
        for (int l = line - 1; l >= 1 && l <= lines_.size(); --l) {
            const QString t = lines_[l - 1].trimmed().toUpper();
            if (t.startsWith(QStringLiteral("ORGANIZATION_BLOCK")) ||
                t.startsWith(QStringLiteral("FUNCTION"))) {
                line = l;
                break;
            }
        }
        cmbBlock->addItem(QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(s.blockNumber),
                          line);
    }
}

QString TfrmProgramStatus::symbolFor(const QString& statement) const {
    const QString operand = operandOf(statement);
    return operand.isEmpty() ? QString() : symbols_.value(normalised(operand));
}

void TfrmProgramStatus::showSnapshot() {
    const auto f1 = ValueFormat(cmbAccu1->currentData().toInt());
    const auto f2 = ValueFormat(cmbAccu2->currentData().toInt());
    const CycleSnapshot* snap = shown_.get();
    labCycle->setText(
        !snap
            ? (plc_.mode() == Mode::Stop ? QStringLiteral("No monitored cycle: the CPU is in STOP")
                                         : QStringLiteral("Waiting for a monitored cycle"))
            : QStringLiteral("Monitored cycle %1%2")
                  .arg(snap->cycle)
                  .arg(spnTrigger->value() > 0 ? QStringLiteral(" (trigger: line %1 with RLO 1)")
                                                     .arg(spnTrigger->value())
                                               : QString()));
    for (int r = 0; r < grdStatus->rowCount(); ++r) {
        const auto line = std::uint32_t(r + 1);
        const int index = snap ? snap->indexAtLine(line) : -1;
        const StatementStatus* s = index >= 0 ? snap->at(std::size_t(index)) : nullptr;
        QString cells[ColumnCount];
        if (s) {
            cells[ColRlo] = QString::number(int(s->rlo()));
            cells[ColSta] = QString::number(int(s->sta()));
            cells[ColStw] = stwText(s->stwWord());
            cells[ColAccu1] = formatValue(s->accu1, 32, f1);
            cells[ColAccu2] = formatValue(s->accu2, 32, f2);
            const OperandValue v = snap->operand(std::size_t(index));
            if (v.bits == 1)
                cells[ColOperand] = QString::number(v.value);
            else if (v.bits)
                cells[ColOperand] = formatValue(v.value, v.bits, f1);
            if (s->runs() > 1)
                cells[ColOperand] += QStringLiteral("  (%1 runs)").arg(s->runs());
        }
        // A line outside the recorded range (scrolled into view since) is
        // left blank until a cycle records it.
        const bool grey = index >= 0 && !s && snap->recorded(std::size_t(index));
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* item = grdStatus->item(r, c);
            if (c >= ColRlo && c <= ColOperand && item->text() != cells[c])
                item->setText(cells[c]);
            item->setForeground(grey ? NotRun : (c == ColRlo && s && s->rlo()) ? RloOne : Ran);
        }
    }
}

QString TfrmProgramStatus::CellText(int line, Column c) const {
    const int row = RowOfLine(line);
    return row < 0 ? QString() : grdStatus->item(row, c)->text();
}

bool TfrmProgramStatus::Greyed(int line) const {
    const int row = RowOfLine(line);
    return row >= 0 && grdStatus->item(row, ColStatement)->foreground().color() == NotRun;
}

} // namespace softplc
