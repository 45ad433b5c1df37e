#pragma once
// The program editor on the simulated PLC's panel: a SoftPlc paced by hand,
// its panel, the editor's host and the editor window, with program files
// in a temporary folder and message boxes recorded.

#include "editorwindow.h"
#include "msgbox.h"
#include "programeditor.h"
#include "programloader.h"
#include "softplceditorhost.h"
#include "softplcpanel.h"
#include "softplcrig.h"
#include "sourcetab.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace edrig {

struct Rig {
    plcrig::Files files;
    platform::RecordingMessageBoxes boxes;
    plcrig::ManualPlc m;
    softplc::TfrmSoftPlc panel{*m.plc};
    softplc::SoftPlcEditorHost host{*m.plc, panel};
    editor::EditorWindow window{host};
    editor::ProgramEditor& ed = *window.editor();

    Rig() {
        ed.AskSave = [](const QString&) { return editor::ProgramEditor::SaveAnswer::Discard; };
    }
    // Shows the window and waits until it is on the screen.
    bool show() {
        window.resize(900, 600);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The check after the pause: fires the delay and waits for the worker.
    void check() {
        ed.diagnostics()->fire();
        ed.diagnostics()->wait();
        QCoreApplication::processEvents();
    }
    // Downloads and waits until the panel's loader has ended.
    bool download() {
        QSignalSpy done(panel.Loader(), &softplc::ProgramLoader::finished);
        ed.download();
        if (!panel.Loader()->busy())
            return false; // refused before loading
        return done.wait(20000) && done.first().first().toBool();
    }
    // Loads a program directly into the CPU and turns the key.
    bool load(const QString& path, softplc::KeySwitch k) {
        if (!m.plc->loadFile(path))
            return false;
        m.plc->setSwitch(k);
        m.step();
        return true;
    }
};

} // namespace edrig
