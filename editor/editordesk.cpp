// The program editor's desk work: actions and their shortcuts, files (new,
// open, save, recent, changes on disk, closing), find and replace, go to
// line.

#include "msgbox.h"
#include "programeditor.h"
#include "sourcetab.h"
#include "templates.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace editor {

namespace {

constexpr int RecentKept = 8;

QSettings settings() {
    return QSettings(QStringLiteral("trenvik"), QStringLiteral("editor"));
}

} // namespace

void ProgramEditor::makeActions() {
    const auto make = [this](const QString& text, const QKeySequence& key, auto slot,
                             const QString& tip = {}) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        a->setToolTip(tip.isEmpty() ? text : tip);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    const auto withTab = [this](auto f) {
        return [this, f] {
            if (SourceTab* t = currentTab())
                f(t);
        };
    };
    actNew_ = make(
        QStringLiteral("&New"), QKeySequence::New, [this] { newProgram(emptyTemplate()); },
        QStringLiteral("A new empty program"));
    actOpen_ = make(QStringLiteral("&Open..."), QKeySequence::Open, [this] {
        for (const QString& f : ChooseOpenFiles ? ChooseOpenFiles() : QStringList())
            openFile(f);
    });
    actSave_ = make(QStringLiteral("&Save"), QKeySequence::Save,
                    withTab([this](SourceTab* t) { save(t); }));
    actSaveAs_ = make(QStringLiteral("Save &As..."), QKeySequence::SaveAs,
                      withTab([this](SourceTab* t) { saveAs(t); }));
    actSaveAll_ = make(QStringLiteral("Save A&ll"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S),
                       [this] { saveAll(); });
    actClose_ = make(QStringLiteral("&Close tab"), QKeySequence::Close,
                     withTab([this](SourceTab* t) { closeTab(t); }));
    actUndo_ =
        make(QStringLiteral("&Undo"), QKeySequence::Undo, withTab([](SourceTab* t) { t->undo(); }));
    actRedo_ =
        make(QStringLiteral("&Redo"), QKeySequence::Redo, withTab([](SourceTab* t) { t->redo(); }));
    actFind_ = make(QStringLiteral("&Find..."), QKeySequence::Find, [this] { showFind(false); });
    actReplace_ = make(QStringLiteral("R&eplace..."), QKeySequence(Qt::CTRL | Qt::Key_H),
                       [this] { showFind(true); });
    actGoto_ = make(QStringLiteral("&Go to line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                    withTab([this](SourceTab* t) {
                        int line, index;
                        t->getCursorPosition(&line, &index);
                        if (const int l = AskLine ? AskLine(line + 1, t->lines()) : 0)
                            goToLine(l);
                    }));
    actComment_ =
        make(QStringLiteral("&Comment/uncomment lines"), QKeySequence(Qt::CTRL | Qt::Key_Slash),
             withTab([](SourceTab* t) { t->toggleComment(); }));
    actIndent_ =
        make(QStringLiteral("&Indent lines"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
             withTab([](SourceTab* t) { t->indentSelection(1); }));
    actUnindent_ =
        make(QStringLiteral("U&nindent lines"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
             withTab([](SourceTab* t) { t->indentSelection(-1); }));
    actZoomIn_ = make(QStringLiteral("Zoom &in"), QKeySequence::ZoomIn, [this] {
        for (int i = 0; i < tabCount(); ++i)
            tab(i)->zoomIn();
    });
    actZoomOut_ = make(QStringLiteral("Zoom &out"), QKeySequence::ZoomOut, [this] {
        for (int i = 0; i < tabCount(); ++i)
            tab(i)->zoomOut();
    });
    actZoomReset_ =
        make(QStringLiteral("&Normal size"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] {
            for (int i = 0; i < tabCount(); ++i)
                tab(i)->zoomTo(0);
        });
    actDownload_ = make(
        QStringLiteral("&Download"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { download(); },
        QStringLiteral("Save all tabs and load the program into the CPU (Ctrl+L)"));
    actMonitor_ = make(
        QStringLiteral("&Monitor"), QKeySequence(Qt::CTRL | Qt::Key_M), [] {},
        QStringLiteral("Show the program status beside the lines (Ctrl+M)"));
    actMonitor_->setCheckable(true);
    connect(actMonitor_, &QAction::toggled, this, [this](bool on) { setMonitoring(on); });
    actHex_ = make(QStringLiteral("Values in &hex"), {}, [this] { refreshMonitor(); });
    actHex_->setCheckable(true);
    const std::pair<const char*, unsigned> columns[] = {
        {"RLO", StatusColumns::Rlo},      {"STA", StatusColumns::Sta},
        {"ACCU 1", StatusColumns::Accu1}, {"ACCU 2", StatusColumns::Accu2},
        {"STW", StatusColumns::Stw},      {"Operand", StatusColumns::Operand}};
    for (const auto& [name, bit] : columns) {
        auto* a = make(QStringLiteral("Show %1").arg(QLatin1String(name)), {},
                       [this] { refreshMonitor(); });
        a->setCheckable(true);
        a->setChecked(columns_ & bit);
        a->setData(bit);
        columnActions_ << a;
    }

    mnuNew_ = new QMenu(QStringLiteral("New &from template"), this);
    makeTemplatesMenu();
    mnuRecent_ = new QMenu(QStringLiteral("Open &recent"), this);
    connect(mnuRecent_, &QMenu::aboutToShow, this, &ProgramEditor::fillRecent);

    toolBar_->addAction(actNew_);
    toolBar_->addAction(actOpen_);
    toolBar_->addAction(actSave_);
    toolBar_->addSeparator();
    toolBar_->addAction(actUndo_);
    toolBar_->addAction(actRedo_);
    toolBar_->addSeparator();
    toolBar_->addAction(actDownload_);
    toolBar_->addAction(actMonitor_);
}

void ProgramEditor::makeTemplatesMenu() {
    mnuNew_->clear();
    mnuNew_->addAction(QStringLiteral("Empty program"), this,
                       [this] { newProgram(emptyTemplate()); });
    for (const TrainerTemplate& tt : host_.trainers())
        mnuNew_->addAction(tt.title, this, [this, tt] {
            const softplc::Mnemonics set = host_.parseOptionsFor({}).mnemonics;
            newProgram(trainerTemplate(tt.title, tt.ioList, set));
        });
}

QList<QAction*> ProgramEditor::fileActions() const {
    return {actNew_, actOpen_, actSave_, actSaveAs_, actSaveAll_, actClose_};
}

QList<QAction*> ProgramEditor::editActions() const {
    return {actUndo_, actRedo_,    actFind_,   actReplace_,
            actGoto_, actComment_, actIndent_, actUnindent_};
}

QList<QAction*> ProgramEditor::viewActions() const {
    return {actZoomIn_, actZoomOut_, actZoomReset_};
}

QList<QAction*> ProgramEditor::plcActions() const {
    QList<QAction*> out{actDownload_, actMonitor_, actHex_};
    out += columnActions_;
    return out;
}

bool ProgramEditor::save(SourceTab* t) {
    if (t->path().isEmpty())
        return saveAs(t);
    watcher_->removePath(t->path());
    QString why;
    const bool ok = t->saveFile({}, &why);
    watcher_->addPath(t->path());
    if (!ok)
        platform::messageBoxes().error(QStringLiteral("Cannot save %1").arg(why));
    updateTabTitle(t);
    return ok;
}

bool ProgramEditor::saveAs(SourceTab* t) {
    const QString path = ChooseSaveFile ? ChooseSaveFile(t->path()) : QString();
    if (path.isEmpty())
        return false;
    if (!t->path().isEmpty())
        watcher_->removePath(t->path());
    QString why;
    if (!t->saveFile(path, &why)) {
        platform::messageBoxes().error(QStringLiteral("Cannot save %1").arg(why));
        return false;
    }
    watcher_->addPath(t->path());
    t->stlLexer()->setMnemonics(host_.parseOptionsFor(t->path()).mnemonics);
    completion_.setSymbolFiles(host_.symbolFilesFor(t->path()));
    addRecent(t->path());
    updateTabTitle(t);
    runner_->touch();
    return true;
}

bool ProgramEditor::saveAll() {
    for (int i = 0; i < tabCount(); ++i)
        if (tab(i)->isModified() || tab(i)->path().isEmpty())
            if (!save(tab(i)))
                return false;
    return true;
}

bool ProgramEditor::anyModified() const {
    for (int i = 0; i < tabCount(); ++i)
        if (tab(i)->isModified())
            return true;
    return false;
}

bool ProgramEditor::closeTab(SourceTab* t) {
    if (!t)
        return true;
    if (t->isModified()) {
        setCurrentTab(t);
        const SaveAnswer a = AskSave ? AskSave(t->title()) : SaveAnswer::Cancel;
        if (a == SaveAnswer::Cancel || (a == SaveAnswer::Save && !save(t)))
            return false;
    }
    if (!t->path().isEmpty())
        watcher_->removePath(t->path());
    marked_.removeAll(t);
    tabs_->removeTab(tabs_->indexOf(t));
    t->deleteLater();
    for (int r = problems_->topLevelItemCount() - 1; r >= 0; --r)
        if (problems_->topLevelItem(r)->data(0, Qt::UserRole).value<void*>() == t)
            delete problems_->takeTopLevelItem(r);
    emit titleChanged();
    return true;
}

bool ProgramEditor::maybeClose() {
    for (int i = 0; i < tabCount(); ++i) {
        SourceTab* t = tab(i);
        if (!t->isModified())
            continue;
        setCurrentTab(t);
        const SaveAnswer a = AskSave ? AskSave(t->title()) : SaveAnswer::Cancel;
        if (a == SaveAnswer::Cancel || (a == SaveAnswer::Save && !save(t)))
            return false;
    }
    return true;
}

void ProgramEditor::fileChangedOnDisk(const QString& path) {
    SourceTab* t = tabOf(path);
    if (!t)
        return;
    // Editors that write a new file and rename it end the watch: watch again.
    if (QFileInfo::exists(path) && !watcher_->files().contains(t->path()))
        watcher_->addPath(t->path());
    QFile f(t->path());
    if (!f.open(QIODevice::ReadOnly))
        return; // removed or being replaced: the tab keeps its text
    if (f.readAll() == t->savedText())
        return; // our own save, or no change
    if (t->isModified() &&
        !platform::messageBoxes().confirm(
            QStringLiteral("%1 was changed by another program.\rReload it and lose the changes "
                           "made here?")
                .arg(t->title())))
        return;
    int line, index;
    t->getCursorPosition(&line, &index);
    const int first = t->firstVisibleLine();
    QString why;
    if (!t->loadFile(t->path(), &why)) {
        say(why, true);
        return;
    }
    t->setFirstVisibleLine(first);
    t->setCursorPosition(std::min(line, t->lines() - 1), index);
    updateTabTitle(t);
    say(QStringLiteral("%1 was changed on disk and reloaded.").arg(t->title()));
}

void ProgramEditor::addRecent(const QString& path) {
    QSettings s = settings();
    QStringList list = s.value(QStringLiteral("recent")).toStringList();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > RecentKept)
        list.removeLast();
    s.setValue(QStringLiteral("recent"), list);
}

void ProgramEditor::fillRecent() {
    mnuRecent_->clear();
    const QStringList list = settings().value(QStringLiteral("recent")).toStringList();
    for (const QString& path : list)
        mnuRecent_->addAction(QFileInfo(path).fileName(), this, [this, path] { openFile(path); })
            ->setToolTip(path);
    if (list.isEmpty())
        mnuRecent_->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

void ProgramEditor::showFind(bool replace) {
    findBar_->show();
    replaceRow_->setVisible(replace);
    if (SourceTab* t = currentTab(); t && t->hasSelectedText() && !t->selectedText().contains('\n'))
        edtFind_->setText(t->selectedText());
    edtFind_->setFocus();
    edtFind_->selectAll();
}

bool ProgramEditor::findNext(const QString& text, bool forward) {
    SourceTab* t = currentTab();
    if (!t || text.isEmpty())
        return false;
    int line, index;
    if (!forward && t->hasSelectedText()) {
        int l2, i2;
        t->getSelection(&line, &index, &l2, &i2);
    } else {
        t->getCursorPosition(&line, &index);
    }
    const bool found = t->findFirst(text, false, false, false, true, forward, line, index);
    say(found ? QString() : QStringLiteral("\"%1\" not found").arg(text), !found);
    return found;
}

int ProgramEditor::replaceAll(const QString& text, const QString& with) {
    SourceTab* t = currentTab();
    if (!t || text.isEmpty())
        return 0;
    int n = 0;
    t->beginUndoAction();
    if (t->findFirst(text, false, false, false, false, true, 0, 0)) {
        do {
            t->replace(with);
            ++n;
        } while (t->findNext());
    }
    t->endUndoAction();
    say(QStringLiteral("%1 replaced").arg(n));
    return n;
}

void ProgramEditor::goToLine(int line) {
    SourceTab* t = currentTab();
    if (!t)
        return;
    const int l = std::clamp(line, 1, std::max(1, t->lines())) - 1;
    t->setCursorPosition(l, 0);
    t->ensureLineVisible(l);
    t->setFocus();
}

} // namespace editor
