#include "vartablewindow.h"

#include "datafolders.h"
#include "filedialogs.h"
#include "msgbox.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

namespace softplc {

namespace {

const QColor ErrorText(176, 0, 0);
const QColor ForcedBack(255, 236, 140);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString joined(const std::vector<std::string>& lines) {
    QStringList l;
    for (const std::string& s : lines)
        l << qs(s);
    return l.join(QLatin1Char('\n'));
}

} // namespace

// What the CPU's thread read last, and the modify jobs it refused.
struct TfrmVarTable::Live {
    std::mutex m;
    bool busy = false;
    std::uint64_t generation = 0;
    std::vector<std::optional<std::uint32_t>> raw;
    std::vector<std::string> errors;
    std::vector<std::string> refused;
};

TfrmVarTable::TfrmVarTable(SoftPlc& plc, QWidget* parent)
    : QWidget(parent, Qt::Window), plc_(plc), live_(std::make_shared<Live>()) {
    setWindowTitle(QStringLiteral("Variable table"));
    resize(760, 380);
    grid_ = new QTableWidget(1, ColCount, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Symbol"),
                                      QStringLiteral("Format"), QStringLiteral("Value"),
                                      QStringLiteral("Modify value"), QStringLiteral("Comment")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(ColAddress, 110);
    grid_->setColumnWidth(ColSymbol, 140);
    grid_->setColumnWidth(ColFormat, 80);
    grid_->setColumnWidth(ColValue, 150);
    grid_->setColumnWidth(ColModify, 110);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (!filling_)
            cellEdited(it->row(), it->column());
    });

    auto button = [this](const QString& text, const QString& tip, void (TfrmVarTable::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnModify = button(QStringLiteral("Modify"),
                       QStringLiteral("Write the modify values once, at the next cycle's "
                                      "checkpoint (selected rows, or all)"),
                       &TfrmVarTable::ModifyClick);
    btnForce = button(QStringLiteral("Force"),
                      QStringLiteral("Force inputs and outputs to their modify values, cycle "
                                     "after cycle (selected rows, or all)"),
                      &TfrmVarTable::ForceClick);
    btnUnforce = button(QStringLiteral("Stop forcing"), QStringLiteral("Take every force back"),
                        &TfrmVarTable::StopForcingClick);
    btnOpen = button(QStringLiteral("Open..."), QStringLiteral("Open a variable table (.vat)"),
                     &TfrmVarTable::OpenClick);
    btnSave = button(QStringLiteral("Save..."), QStringLiteral("Save the variable table"),
                     &TfrmVarTable::SaveClick);
    labStatus = new QLabel(this);
    labStatus->setTextFormat(Qt::PlainText);
    labStatus->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnModify, btnForce, btnUnforce})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnSave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    layout->addWidget(labStatus);

    ChooseOpenFile = [this] {
        return trenvik::chooseOpenFile(this, QStringLiteral("Open a variable table"),
                                       trenvik::programDialogFolder(file_),
                                       QStringLiteral("Variable tables (*.vat);;All files (*)"));
    };
    ChooseSaveFile = [this] {
        QString f = trenvik::chooseSaveFile(
            this, QStringLiteral("Save the variable table"),
            file_.isEmpty() ? trenvik::exportSuggestion({}, QStringLiteral("table.vat")) : file_,
            QStringLiteral("Variable tables (*.vat);;All files (*)"));
        if (!f.isEmpty() && QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".vat");
        return f;
    };

    tmrRefresh = new QTimer(this);
    tmrRefresh->setInterval(200);
    connect(tmrRefresh, &QTimer::timeout, this, [this] {
        if (isVisible()) // a closed table asks the CPU nothing
            RefreshValues();
    });
    // Delete takes the selected rows out of the table.
    auto* del = new QShortcut(QKeySequence::Delete, grid_);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &TfrmVarTable::DeleteSelectedRows);
    tmrRefresh->start();
    updateContext(true);
    RefreshValues();
}

TfrmVarTable::~TfrmVarTable() = default;

VarContext TfrmVarTable::context() const {
    return {&symbols_, outline_.get(),
            outline_ && outline_->mnemonics == Mnemonics::English ? Mnemonics::English
                                                                  : Mnemonics::German};
}

// A new program brings its data blocks and its symbol table (the --symbols
// files and the table beside it, as the panel loads them).
void TfrmVarTable::updateContext(bool force) {
    std::shared_ptr<const Program> now = plc_.programOutline();
    if (!force && now == outline_)
        return;
    outline_ = std::move(now);
    SymbolTable table;
    const SoftPlc::Snapshot snap = plc_.snapshot();
    const auto& extra = plc_.options().symbolFiles;
    std::vector<std::string> sources;
    for (const QString& f :
         snap.programFiles.isEmpty() ? QStringList{snap.programFile} : snap.programFiles)
        if (!f.isEmpty())
            sources.push_back(QFile::encodeName(f).toStdString());
    const auto error =
        sources.empty() ? loadSymbolFiles(extra, table) : loadProgramSymbols(sources, extra, table);
    symbols_ = error ? SymbolTable{} : std::move(table);
    // Blocks named by symbols in the sources ("Recipe_DB".Amount) by the
    // numbers the load gave them: "DB 65535 \"Recipe_DB\"".
    if (outline_)
        for (const std::string& g : outline_->givenNumbers) {
            const size_t blank = g.find(' '), quote = g.find('"');
            Symbol sym;
            if (blank == std::string::npos || quote == std::string::npos || g.back() != '"' ||
                quote < 2 || !parseSymbolAddress(g.substr(0, quote - 1), sym))
                continue;
            sym.name = g.substr(quote + 1, g.size() - quote - 2);
            sym.type = sym.blockKind;
            symbols_.add(std::move(sym));
        }
    resolveAll();
}

void TfrmVarTable::resolveAll() {
    ++generation_;
    targets_.clear();
    for (const VarRow& r : rows_)
        targets_.push_back(resolveRow(r, context()));
    forced_.assign(rows_.size(), false);
    filling_ = true;
    grid_->setRowCount(static_cast<int>(rows_.size()) + 1);
    filling_ = false;
    for (int i = 0; i <= static_cast<int>(rows_.size()); ++i)
        render(i);
}

void TfrmVarTable::render(int row) {
    filling_ = true;
    const bool real = row < static_cast<int>(rows_.size());
    const VarRow r = real ? rows_[static_cast<std::size_t>(row)] : VarRow{};
    const VarTarget t = real ? targets_[static_cast<std::size_t>(row)] : VarTarget{};
    const bool forced = real && forced_[static_cast<std::size_t>(row)];
    const QString texts[ColCount] = {
        t.ok() && real ? qs(t.absolute) : qs(r.address),
        qs(t.symbol),
        qs(varFormatName(r.format == VarFormat::Auto && t.ok() ? t.format : r.format)),
        !real    ? QString()
        : t.ok() ? QString()
                 : qs(t.error),
        qs(r.modify),
        qs(r.comment)};
    for (int c = 0; c < ColCount; ++c) {
        QTableWidgetItem* it = grid_->item(row, c);
        if (!it) {
            it = new QTableWidgetItem;
            if (c == ColSymbol || c == ColValue)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            grid_->setItem(row, c, it);
        }
        it->setText(texts[c]);
        it->setForeground(real && !t.ok() ? QBrush(ErrorText) : QBrush());
        it->setBackground(forced ? QBrush(ForcedBack) : QBrush());
        it->setToolTip(real && !t.ok() ? qs(t.error) : QString());
    }
    grid_->item(row, ColFormat)
        ->setToolTip(real && t.ok() ? QStringLiteral("Formats: ") +
                                          [&] {
                                              QStringList l;
                                              for (VarFormat f : formatsFor(t.where.kind))
                                                  l << varFormatName(f);
                                              return l.join(QStringLiteral(", "));
                                          }()
                                    : QString());
    auto* head = grid_->verticalHeaderItem(row);
    if (!head) {
        head = new QTableWidgetItem;
        grid_->setVerticalHeaderItem(row, head);
    }
    head->setText(forced ? QStringLiteral("F") : QString::number(row + 1));
    head->setBackground(forced ? QBrush(ForcedBack) : QBrush());
    filling_ = false;
}

void TfrmVarTable::cellEdited(int row, int column) {
    const QString text = grid_->item(row, column)->text().trimmed();
    const bool real = row < static_cast<int>(rows_.size());
    if (!real) {
        if (column != ColAddress || text.isEmpty()) {
            render(row); // the empty line takes an address first
            return;
        }
        AddRow(VarRow{text.toStdString(), VarFormat::Auto, {}, {}});
        return;
    }
    VarRow& r = rows_[static_cast<std::size_t>(row)];
    switch (column) {
    case ColAddress:
        if (text.isEmpty()) {
            // An address cleared takes its row out, once the edit is over.
            QTimer::singleShot(0, this, [this, row] {
                if (row < static_cast<int>(rows_.size()) &&
                    rows_[static_cast<std::size_t>(row)].address.empty()) {
                    rows_.erase(rows_.begin() + row);
                    resolveAll();
                }
            });
        }
        r.address = text.toStdString();
        break;
    case ColFormat:
        if (const auto f = varFormatFromName(text.toStdString())) {
            r.format = *f;
        } else {
            setStatus(QStringLiteral("unknown format '%1' (BOOL, BIN, HEX, DEC, CHAR, REAL, "
                                     "S5TIME, TIME, COUNTER)")
                          .arg(text),
                      true);
        }
        break;
    case ColModify:
        r.modify = text.toStdString();
        break;
    case ColComment:
        r.comment = text.toStdString();
        break;
    default:
        break;
    }
    targets_[static_cast<std::size_t>(row)] = resolveRow(r, context());
    ++generation_;
    render(row);
}

void TfrmVarTable::SetRows(std::vector<VarRow> rows) {
    rows_ = std::move(rows);
    grid_->clearSelection(); // a selection would pick rows of the old table
    resolveAll();
    RefreshValues();
}

void TfrmVarTable::AddRow(const VarRow& row) {
    rows_.push_back(row);
    targets_.push_back(resolveRow(row, context()));
    forced_.push_back(false);
    ++generation_;
    filling_ = true;
    grid_->setRowCount(static_cast<int>(rows_.size()) + 1);
    filling_ = false;
    render(static_cast<int>(rows_.size()) - 1);
    render(static_cast<int>(rows_.size()));
}

void TfrmVarTable::DeleteSelectedRows() {
    std::set<int> picked;
    for (const QModelIndex& i : grid_->selectionModel()->selectedIndexes())
        if (i.row() < static_cast<int>(rows_.size()))
            picked.insert(i.row());
    for (auto it = picked.rbegin(); it != picked.rend(); ++it)
        rows_.erase(rows_.begin() + *it);
    grid_->clearSelection();
    resolveAll();
}

bool TfrmVarTable::RowForced(int row) const {
    return row >= 0 && row < static_cast<int>(forced_.size()) &&
           forced_[static_cast<std::size_t>(row)];
}

QString TfrmVarTable::RowError(int row) const {
    if (row < 0 || row >= static_cast<int>(targets_.size()))
        return {};
    const VarTarget& t = targets_[static_cast<std::size_t>(row)];
    if (!t.ok())
        return qs(t.error);
    const QTableWidgetItem* v = grid_->item(row, ColValue);
    return v && v->foreground().color() == ErrorText ? v->text() : QString();
}

void TfrmVarTable::RefreshValues() {
    updateContext();
    // Ask for new values unless the last question is still open (a long
    // cycle): one read in flight at a time.
    bool ask = false;
    {
        std::lock_guard l(live_->m);
        if (!live_->busy)
            ask = live_->busy = true;
    }
    if (ask) {
        std::vector<std::optional<Operand>> ops;
        for (const VarTarget& t : targets_)
            ops.push_back(t.ok() ? std::optional<Operand>(t.where) : std::nullopt);
        plc_.withCpu([live = live_, ops = std::move(ops), gen = generation_](Cpu& cpu) {
            std::vector<std::optional<std::uint32_t>> raw(ops.size());
            std::vector<std::string> errors(ops.size());
            for (std::size_t i = 0; i < ops.size(); ++i) {
                std::uint32_t v = 0;
                if (ops[i] && readVar(cpu, *ops[i], v, &errors[i]))
                    raw[i] = v;
            }
            std::lock_guard l(live->m);
            live->raw = std::move(raw);
            live->errors = std::move(errors);
            live->generation = gen;
            live->busy = false;
        });
    }
    const Forces forces = plc_.forces();
    std::vector<std::string> refused;
    std::lock_guard l(live_->m);
    refused.swap(live_->refused);
    const bool current = live_->generation == generation_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const VarTarget& t = targets_[i];
        const bool forced = t.ok() && isForced(forces, t.where);
        if (forced != forced_[i]) {
            forced_[i] = forced;
            render(static_cast<int>(i));
        }
        if (!t.ok() || !current)
            continue;
        QString text;
        bool error = false;
        if (live_->raw[i])
            text = qs(formatValue(*live_->raw[i], t.where.kind, t.format));
        else {
            text = qs(live_->errors[i]);
            error = true;
        }
        QTableWidgetItem* it = grid_->item(static_cast<int>(i), ColValue);
        if (it->text() != text) {
            filling_ = true;
            it->setText(text);
            it->setForeground(error ? QBrush(ErrorText) : QBrush());
            it->setToolTip(error ? text : QString());
            filling_ = false;
        }
    }
    if (!refused.empty())
        setStatus(QStringLiteral("modify refused:\n") + joined(refused), true);
}

std::vector<VarRow> TfrmVarTable::actionRows() const {
    std::set<int> picked;
    for (const QModelIndex& i : grid_->selectionModel()->selectedIndexes())
        if (i.row() < static_cast<int>(rows_.size()))
            picked.insert(i.row());
    if (picked.empty())
        return rows_;
    std::vector<VarRow> out;
    for (int r : picked)
        out.push_back(rows_[static_cast<std::size_t>(r)]);
    return out;
}

void TfrmVarTable::setStatus(const QString& text, bool error) {
    labStatus->setText(text);
    QPalette p = labStatus->palette();
    p.setColor(QPalette::WindowText, error ? ErrorText : palette().color(QPalette::WindowText));
    labStatus->setPalette(p);
}

void TfrmVarTable::ModifyClick() {
    std::vector<std::string> refused;
    std::vector<Cpu::ModifyJob> jobs = modifyJobs(actionRows(), context(), refused);
    const int n = static_cast<int>(jobs.size());
    if (!jobs.empty())
        plc_.withCpu([live = live_, jobs = std::move(jobs)](Cpu& cpu) mutable {
            std::vector<std::string> r = applyModify(cpu, std::move(jobs));
            std::lock_guard l(live->m);
            for (std::string& s : r)
                live->refused.push_back(std::move(s));
        });
    if (!refused.empty())
        setStatus(QStringLiteral("modify refused:\n") + joined(refused), true);
    else if (n == 0)
        setStatus(QStringLiteral("no row has a modify value"), true);
    else
        setStatus(QStringLiteral("modify: %1 value(s) written at the next cycle checkpoint").arg(n),
                  false);
    RefreshValues();
}

void TfrmVarTable::ForceClick() {
    Forces f;
    std::vector<std::string> refused;
    if (!forcesFromRows(actionRows(), context(), f, refused)) {
        setStatus(QStringLiteral("force refused:\n") + joined(refused), true);
        return;
    }
    plc_.setForces(f);
    setStatus(QStringLiteral("force job active (FRCE): the values hold until \"Stop forcing\""),
              false);
    RefreshValues();
}

void TfrmVarTable::StopForcingClick() {
    plc_.setForces({});
    setStatus(QStringLiteral("forcing ended"), false);
    RefreshValues();
}

void TfrmVarTable::OpenClick() {
    const QString path = ChooseOpenFile ? ChooseOpenFile() : QString();
    if (!path.isEmpty())
        OpenFile(path);
}

bool TfrmVarTable::OpenFile(const QString& path) {
    std::vector<VarRow> rows;
    if (auto e = loadVarTableFile(QFile::encodeName(path).toStdString(), rows)) {
        const QString text = QString::fromLocal8Bit(e->toString().c_str());
        setStatus(text, true);
        platform::messageBoxes().error(text);
        return false;
    }
    file_ = path;
    setWindowTitle(QStringLiteral("Variable table - %1").arg(QFileInfo(path).fileName()));
    SetRows(std::move(rows));
    setStatus(
        QStringLiteral("%1 rows read from %2").arg(rows_.size()).arg(QFileInfo(path).fileName()),
        false);
    return true;
}

void TfrmVarTable::SaveClick() {
    const QString path = ChooseSaveFile ? ChooseSaveFile() : QString();
    if (path.isEmpty())
        return;
    if (auto e = saveVarTableFile(QFile::encodeName(path).toStdString(), rows_)) {
        const QString text = QString::fromLocal8Bit(e->toString().c_str());
        setStatus(text, true);
        platform::messageBoxes().error(text);
        return;
    }
    file_ = path;
    setWindowTitle(QStringLiteral("Variable table - %1").arg(QFileInfo(path).fileName()));
    setStatus(QStringLiteral("saved as %1").arg(QFileInfo(path).fileName()), false);
}

} // namespace softplc
