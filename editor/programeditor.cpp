#include "programeditor.h"

#include "msgbox.h"
#include "sourcetab.h"
#include "templates.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintillabase.h>
#include <climits>

namespace editor {

ProgramEditor::ProgramEditor(EditorHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(toolBar_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    tabs_ = new QTabWidget(splitter_);
    tabs_->setTabsClosable(true);
    tabs_->setMovable(true);
    tabs_->setDocumentMode(true);
    problems_ = new QTreeWidget(splitter_);
    problems_->setColumnCount(4);
    problems_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line"),
                                QStringLiteral("Column"), QStringLiteral("Problem")});
    problems_->setRootIsDecorated(false);
    problems_->header()->setStretchLastSection(true);
    problems_->setColumnWidth(0, 160);
    problems_->setColumnWidth(1, 50);
    problems_->setColumnWidth(2, 60);
    splitter_->addWidget(tabs_);
    splitter_->addWidget(problems_);
    splitter_->setStretchFactor(0, 5);
    splitter_->setStretchFactor(1, 1);
    top->addWidget(splitter_, 1);

    // The find bar, shown by Ctrl+F / Ctrl+H.
    findBar_ = new QWidget(this);
    auto* fb = new QVBoxLayout(findBar_);
    fb->setContentsMargins(4, 0, 4, 0);
    auto* findRow = new QHBoxLayout;
    edtFind_ = new QLineEdit(findBar_);
    edtFind_->setPlaceholderText(QStringLiteral("Find"));
    auto* btnNext = new QToolButton(findBar_);
    btnNext->setText(QStringLiteral("Next"));
    auto* btnPrev = new QToolButton(findBar_);
    btnPrev->setText(QStringLiteral("Previous"));
    auto* btnHide = new QToolButton(findBar_);
    btnHide->setText(QStringLiteral("Close"));
    findRow->addWidget(edtFind_, 1);
    findRow->addWidget(btnPrev);
    findRow->addWidget(btnNext);
    findRow->addWidget(btnHide);
    replaceRow_ = new QWidget(findBar_);
    auto* replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    edtReplace_ = new QLineEdit(replaceRow_);
    edtReplace_->setPlaceholderText(QStringLiteral("Replace with"));
    auto* btnReplace = new QToolButton(replaceRow_);
    btnReplace->setText(QStringLiteral("Replace"));
    auto* btnAll = new QToolButton(replaceRow_);
    btnAll->setText(QStringLiteral("Replace all"));
    replaceRow->addWidget(edtReplace_, 1);
    replaceRow->addWidget(btnReplace);
    replaceRow->addWidget(btnAll);
    fb->addLayout(findRow);
    fb->addWidget(replaceRow_);
    findBar_->hide();
    top->addWidget(findBar_);
    connect(edtFind_, &QLineEdit::returnPressed, this, [this] { findNext(edtFind_->text()); });
    connect(btnNext, &QToolButton::clicked, this, [this] { findNext(edtFind_->text()); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { findNext(edtFind_->text(), false); });
    connect(btnHide, &QToolButton::clicked, findBar_, &QWidget::hide);
    connect(btnReplace, &QToolButton::clicked, this, [this] {
        if (SourceTab* t = currentTab(); t && t->hasSelectedText())
            t->replace(edtReplace_->text());
        findNext(edtFind_->text());
    });
    connect(btnAll, &QToolButton::clicked, this,
            [this] { replaceAll(edtFind_->text(), edtReplace_->text()); });

    labMessage_ = new QLabel(this);
    labMessage_->setTextFormat(Qt::PlainText);
    labMessage_->setWordWrap(true);
    top->addWidget(labMessage_);

    runner_ = new DiagnosticsRunner(this);
    runner_->setCollector([this] { return collectSources(); });
    connect(runner_, &DiagnosticsRunner::checked, this, &ProgramEditor::showResult);

    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ProgramEditor::fileChangedOnDisk);

    tmrMonitor_ = new QTimer(this);
    tmrMonitor_->setInterval(200);
    connect(tmrMonitor_, &QTimer::timeout, this, &ProgramEditor::refreshMonitor);

    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int i) { closeTab(tab(i)); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (SourceTab* t = currentTab())
            completion_.setMnemonics(t->stlLexer()->mnemonics());
        if (monitoring()) {
            watched_ = {0, 0};
            refreshMonitor();
        }
        emit titleChanged();
    });
    connect(problems_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { jumpToProblem(problems_->indexOfTopLevelItem(item)); });
    connect(problems_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { jumpToProblem(problems_->indexOfTopLevelItem(item)); });

    makeActions();
    ChooseOpenFiles = [this] {
        return QFileDialog::getOpenFileNames(
            this, QStringLiteral("Open STL source"), QString(),
            QStringLiteral("STL sources (*.awl *.AWL);;All files (*)"));
    };
    ChooseSaveFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save STL source"), suggested,
                                            QStringLiteral("STL sources (*.awl);;All files (*)"));
    };
    AskSave = [this](const QString& name) {
        const auto b = QMessageBox::question(
            this, QStringLiteral("Program editor"),
            QStringLiteral("%1 has changes that are not saved. Save them?").arg(name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        return b == QMessageBox::Save      ? SaveAnswer::Save
               : b == QMessageBox::Discard ? SaveAnswer::Discard
                                           : SaveAnswer::Cancel;
    };
    AskLine = [this](int current, int max) {
        bool ok = false;
        const int l = QInputDialog::getInt(this, QStringLiteral("Go to line"),
                                           QStringLiteral("Line (1 to %1):").arg(max), current, 1,
                                           max, 1, &ok);
        return ok ? l : 0;
    };
    say(QStringLiteral("Ctrl+L loads the program into the CPU; Ctrl+M shows its status beside "
                       "the lines."));
}

ProgramEditor::~ProgramEditor() {
    if (monitoring())
        host_.setMonitoring(false);
}

// ---------------------------------------------------------------- tabs

SourceTab* ProgramEditor::addTab(SourceTab* t) {
    auto* apis = new StlApis(t->stlLexer(), completion_);
    t->stlLexer()->setAPIs(apis);
    t->setAutoCompletionSource(QsciScintilla::AcsAPIs);
    t->setAutoCompletionThreshold(2);
    t->setAutoCompletionCaseSensitivity(false);
    t->setAutoCompletionReplaceWord(true);
    t->SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, 500);
    tabs_->addTab(t, t->title());
    tabs_->setCurrentWidget(t);
    connect(t, &QsciScintilla::textChanged, this, [this, t] { edited(t); });
    connect(t, &QsciScintilla::modificationChanged, this, [this, t] { updateTabTitle(t); });
    connect(t, &QsciScintillaBase::SCN_DWELLSTART, this,
            [this, t](int position, int, int) { hover(t, position); });
    connect(t, &QsciScintillaBase::SCN_DWELLEND, this,
            [t](int, int) { t->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL); });
    // A symbol chosen from the list shows its address and comment.
    connect(t, qOverload<const char*, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            [this, t](const char* text, int) {
                const QString h = completion_.hint(QString::fromUtf8(text));
                if (!h.isEmpty())
                    QTimer::singleShot(0, t, [t, h] {
                        t->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW,
                                         t->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                                         h.toUtf8().constData());
                    });
            });
    connect(t->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, t] {
        if (t == currentTab() && monitoring())
            refreshMonitor();
    });
    if (!t->path().isEmpty()) {
        watcher_->addPath(t->path());
        addRecent(t->path());
        completion_.setSymbolFiles(host_.symbolFilesFor(t->path()));
    }
    updateTabTitle(t);
    runner_->touch();
    emit titleChanged();
    return t;
}

SourceTab* ProgramEditor::openFile(const QString& path) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (SourceTab* t = tabOf(abs)) {
        setCurrentTab(t);
        return t;
    }
    auto* t = new SourceTab(tabs_);
    QString why;
    if (!t->loadFile(abs, &why)) {
        delete t;
        platform::messageBoxes().error(QStringLiteral("Cannot open %1").arg(why));
        return nullptr;
    }
    t->stlLexer()->setMnemonics(host_.parseOptionsFor(abs).mnemonics);
    // A single untouched untitled tab makes way for the file.
    if (tabCount() == 1 && tab(0)->path().isEmpty() && !tab(0)->isModified()) {
        SourceTab* empty = tab(0);
        tabs_->removeTab(0);
        empty->deleteLater();
    }
    return addTab(t);
}

SourceTab* ProgramEditor::newProgram(const QString& text) {
    auto* t = new SourceTab(tabs_);
    t->setUntitled(text);
    return addTab(t);
}

int ProgramEditor::tabCount() const {
    return tabs_->count();
}

SourceTab* ProgramEditor::tab(int i) const {
    return qobject_cast<SourceTab*>(tabs_->widget(i));
}

SourceTab* ProgramEditor::currentTab() const {
    return qobject_cast<SourceTab*>(tabs_->currentWidget());
}

SourceTab* ProgramEditor::tabOf(const QString& path) const {
    const QString abs = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < tabCount(); ++i)
        if (tab(i)->path() == abs)
            return tab(i);
    return nullptr;
}

void ProgramEditor::setCurrentTab(SourceTab* t) {
    tabs_->setCurrentWidget(t);
}

void ProgramEditor::updateTabTitle(SourceTab* t) {
    const int i = tabs_->indexOf(t);
    if (i < 0)
        return;
    QString title = t->title();
    if (t->isModified())
        title += '*';
    tabs_->setTabText(i, title);
    tabs_->setTabToolTip(i, t->path());
    tabs_->tabBar()->setTabTextColor(
        i, marked_.contains(t) ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
    tabs_->setTabIcon(i, marked_.contains(t) ? style()->standardIcon(QStyle::SP_MessageBoxCritical)
                                             : QIcon());
    emit titleChanged();
}

bool ProgramEditor::tabMarked(SourceTab* t) const {
    return marked_.contains(t);
}

// ---------------------------------------------------------------- diagnostics

void ProgramEditor::edited(SourceTab* t) {
    runner_->touch();
    if (t == currentTab() && monitoring())
        refreshMonitor(); // lines may have moved: the status follows the CPU's lines
}

QList<CheckSource> ProgramEditor::collectSources() const {
    QList<CheckSource> out;
    auto& checked = const_cast<QList<QPointer<SourceTab>>&>(checkedTabs_);
    checked.clear();
    for (int i = 0; i < tabCount(); ++i) {
        SourceTab* t = tab(i);
        CheckSource s;
        s.path = t->path();
        s.name = t->path().isEmpty() ? t->title() : t->path();
        s.text = t->text().toUtf8();
        s.options = host_.parseOptionsFor(t->path());
        if (!t->path().isEmpty())
            s.symbolFiles = host_.symbolFilesFor(t->path());
        out.append(s);
        checked.append(t);
    }
    return out;
}

void ProgramEditor::showResult(const CheckResult& r) {
    problems_->clear();
    QList<SourceTab*> marked;
    QHash<SourceTab*, const Problem*> first;
    QHash<SourceTab*, QList<const Problem*>> more; // a squiggle for each
    for (const Problem& p : r.problems) {
        SourceTab* t = p.source < checkedTabs_.size() ? checkedTabs_[p.source].data() : nullptr;
        if (!t || tabs_->indexOf(t) < 0)
            continue;
        auto* item = new QTreeWidgetItem(
            {t->title(), QString::number(p.line), QString::number(p.column), p.message});
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(t));
        problems_->addTopLevelItem(item);
        if (!first.contains(t))
            first.insert(t, &p);
        else
            more[t].append(&p);
        if (!marked.contains(t))
            marked.append(t);
    }
    const QList<SourceTab*> before = marked_;
    marked_ = marked;
    for (int i = 0; i < checkedTabs_.size() && i < r.sets.size(); ++i) {
        SourceTab* t = checkedTabs_[i];
        if (!t || tabs_->indexOf(t) < 0)
            continue;
        const Problem* p = first.value(t);
        t->showProblem(p ? p->line : 0, p ? p->column : 0, p ? p->message : QString());
        for (const Problem* q : more.value(t))
            t->addProblem(q->line, q->column, q->message);
        // The set the parse chose colours the file; with an error the last
        // known set stays.
        if (r.sets[i] != softplc::Mnemonics::Auto) {
            t->stlLexer()->setMnemonics(r.sets[i]);
            if (t == currentTab())
                completion_.setMnemonics(r.sets[i]);
        }
        if (before.contains(t) != marked_.contains(t))
            updateTabTitle(t);
    }
}

void ProgramEditor::jumpToProblem(int row) {
    QTreeWidgetItem* item = problems_->topLevelItem(row);
    if (!item)
        return;
    auto* t = static_cast<SourceTab*>(item->data(0, Qt::UserRole).value<void*>());
    if (tabs_->indexOf(t) < 0)
        return;
    setCurrentTab(t);
    const int line = item->text(1).toInt() - 1, col = item->text(2).toInt() - 1;
    t->setCursorPosition(line, std::max(0, col));
    t->ensureLineVisible(line);
    t->setFocus();
}

void ProgramEditor::say(const QString& text, bool error) {
    labMessage_->setText(text);
    labMessage_->setStyleSheet(error ? QStringLiteral("color: #c00000;") : QString());
}

QString ProgramEditor::message() const {
    return labMessage_->text();
}

void ProgramEditor::hover(SourceTab* t, int position) {
    if (position < 0)
        return;
    const QString word = t->wordAt(position);
    if (word.isEmpty())
        return;
    const QString h = completion_.hint(word);
    if (!h.isEmpty())
        t->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, position, h.toUtf8().constData());
}

// ---------------------------------------------------------------- download

void ProgramEditor::download() {
    SourceTab* t = currentTab();
    if (!t || downloading_)
        return;
    if (!saveAll()) {
        say(QStringLiteral("Not loaded: the program is not saved."), true);
        return;
    }
    if (host_.mode() == softplc::Mode::Run) {
        if (!platform::messageBoxes().confirm(
                QStringLiteral("The CPU is in RUN: a program can be loaded only in STOP or RUN-P.\r"
                               "Turn the key to RUN-P and load the program?"))) {
            say(QStringLiteral("Not loaded: the CPU is in RUN. Turn the key to STOP or RUN-P."),
                true);
            return;
        }
        host_.switchToRunP();
    }
    doDownload(t->path());
}

void ProgramEditor::doDownload(const QString& path) {
    downloading_ = true;
    actDownload_->setEnabled(false);
    say(QStringLiteral("Loading %1 ...").arg(QFileInfo(path).fileName()));
    QPointer<ProgramEditor> self(this);
    host_.download(path, [self, path](bool loaded, const QString& why) {
        if (!self)
            return;
        self->downloading_ = false;
        self->actDownload_->setEnabled(true);
        if (loaded) {
            self->say(QStringLiteral("%1 loaded into the CPU.").arg(QFileInfo(path).fileName()));
            self->shownSnap_.reset();
            self->watched_ = {0, 0};
        } else {
            self->say(QStringLiteral("Not loaded, the CPU keeps the program it has: %1").arg(why),
                      true);
            self->runner_->touch();
        }
    });
}

// ---------------------------------------------------------------- monitor

bool ProgramEditor::monitoring() const {
    return actMonitor_->isChecked();
}

void ProgramEditor::setMonitoring(bool on) {
    if (actMonitor_->isChecked() != on)
        actMonitor_->setChecked(on); // toggled -> here again
    const bool active = on && isVisible();
    host_.setMonitoring(active);
    watched_ = {0, 0};
    if (active) {
        tmrMonitor_->start();
        refreshMonitor();
    } else {
        tmrMonitor_->stop();
        host_.setMonitoredLines(0, 0);
        for (int i = 0; i < tabCount(); ++i)
            clearStatusMargin(tab(i));
        shownSnap_.reset();
    }
}

void ProgramEditor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (monitoring())
        setMonitoring(true);
}

void ProgramEditor::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Monitoring costs the CPU: off while nobody sees it.
    if (monitoring()) {
        host_.setMonitoring(false);
        host_.setMonitoredLines(0, 0);
        tmrMonitor_->stop();
    }
}

void ProgramEditor::clearStatusMargin(SourceTab* t) {
    t->clearMarginText();
    t->setMarginWidth(SourceTab::MarginStatus, 0);
}

void ProgramEditor::watchVisibleLines() {
    SourceTab* t = currentTab();
    if (!t)
        return;
    const int first = t->firstVisibleLine();
    const int count = int(t->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const std::pair<int, int> lines{first + 1, first + std::max(1, count) + 1};
    if (lines == watched_)
        return;
    watched_ = lines;
    host_.setMonitoredLines(std::uint32_t(lines.first), std::uint32_t(lines.second));
}

void ProgramEditor::refreshMonitor() {
    SourceTab* t = currentTab();
    if (!t || !monitoring())
        return;
    const QString loaded = host_.loadedFile();
    const bool isProgram = !loaded.isEmpty() && QFileInfo(loaded).absoluteFilePath() == t->path();
    if (!isProgram) {
        clearStatusMargin(t);
        say(QStringLiteral("Monitor: %1 is not the program in the CPU; download it (Ctrl+L).")
                .arg(t->title()));
        return;
    }
    watchVisibleLines();
    auto snap = host_.monitor().latest();
    // A cycle of another program (the one before a download) is not shown.
    if (snap && snap->layout &&
        snap->layout->fileName != QFileInfo(loaded).fileName().toStdString())
        snap.reset();
    shownSnap_ = snap;
    t->setMarginWidth(SourceTab::MarginStatus,
                      QStringLiteral("RLO 1  STA 1  ACCU1 -2147483648  = 0000"));
    if (!t->marginWidth(SourceTab::MarginStatus))
        t->setMarginWidth(SourceTab::MarginStatus, 300);
    applyColumns();
    const int first = t->firstVisibleLine();
    const int count = int(t->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN)) + 1;
    t->clearMarginText();
    if (!snap) {
        // A resting CPU runs a cycle when asked again; a cycle it could not
        // publish (a reader held the snapshot) is then followed by another.
        if (host_.mode() != softplc::Mode::Stop)
            host_.setMonitoring(true);
        say(host_.mode() == softplc::Mode::Stop
                ? QStringLiteral("Monitor: no monitored cycle, the CPU is in STOP")
                : QStringLiteral("Monitor: waiting for a monitored cycle"));
        return;
    }
    for (int l = first; l < std::min(t->lines(), first + count); ++l) {
        const LineStatus s =
            lineStatus(*snap, std::uint32_t(l + 1), columns_, actHex_->isChecked());
        if (s.state == LineStatus::None)
            continue;
        t->setMarginText(l, s.text,
                         s.state == LineStatus::NotRun ? SourceTab::StyleNotRun
                         : s.rlo                       ? SourceTab::StyleRloOne
                                                       : SourceTab::StyleRan);
    }
    say(t->isModified() ? QStringLiteral("Monitor: cycle %1 (the text was changed since the "
                                         "download: lines may not match)")
                              .arg(snap->cycle)
                        : QStringLiteral("Monitor: cycle %1").arg(snap->cycle));
}

QString ProgramEditor::statusText(int line) const {
    SourceTab* t = currentTab();
    if (!t || line < 1 || line > t->lines())
        return {};
    return QString::fromUtf8([&] {
        const long n = t->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line - 1,
                                        static_cast<const char*>(nullptr));
        QByteArray b(int(n) + 1, '\0');
        t->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line - 1, b.data());
        b.truncate(int(n));
        return b;
    }());
}

LineStatus::State ProgramEditor::statusState(int line) const {
    if (!shownSnap_ || statusText(line).isEmpty())
        return LineStatus::None;
    return lineStatus(*shownSnap_, std::uint32_t(line), columns_).state;
}

void ProgramEditor::setStatusColumns(unsigned c) {
    columns_ = c;
    for (QAction* a : columnActions_)
        a->setChecked(c & a->data().toUInt());
    refreshMonitor();
}

void ProgramEditor::applyColumns() {
    unsigned c = 0;
    for (QAction* a : columnActions_)
        if (a->isChecked())
            c |= a->data().toUInt();
    columns_ = c;
}

} // namespace editor
