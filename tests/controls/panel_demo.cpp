// A window with every push button, lamp and selector in each of its states,
// plus a live row that reacts to the mouse, for looking at the controls as a
// trainee sees them. Run by hand: trenvik_panel_demo

#include "zelmat_lamp.h"
#include "zelmat_pushbutton.h"
#include "zelmat_selector.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("panel controls"));
    w.setStyleSheet(QStringLiteral("background: rgb(191,191,191)"));
    w.resize(360, 250);
    const int step = 40;
    for (int t = 0; t <= btWhite; ++t) {
        for (int on = 0; on < 2; ++on) {
            auto* b = new TZMPushButton(&w);
            b->move(12 + t * step, 12 + on * step);
            b->SetButtonType(TButtonType(t));
            b->SetLightOn(on != 0);
        }
    }
    for (int t = 0; t <= ltBlue; ++t) {
        for (int on = 0; on < 2; ++on) {
            auto* l = new TZMLamp(&w);
            l->move(12 + t * step, 100 + on * step);
            l->SetLampType(TZMLampType(t));
            l->SetLightOn(on != 0);
        }
    }
    const struct {
        TZMSelectorType type;
        TZMSelectorPosition pos;
    } sels[] = {{st01, sp0}, {st01, sp1}, {st102, sp0}, {st102, sp1}, {st102, sp2}};
    for (int i = 0; i < 5; ++i) {
        auto* s = new TZMSelector(&w);
        s->move(12 + i * step, 190);
        s->SetSelectorType(sels[i].type);
        s->SetSelectorPosition(sels[i].pos);
    }
    // Live: a held button lights itself and the lamp; the selector steps.
    auto* live = new TZMPushButton(&w);
    live->move(280, 12);
    live->SetButtonType(btRed);
    auto* liveLamp = new TZMLamp(&w);
    liveLamp->move(280, 52);
    liveLamp->SetLampType(ltYellow);
    live->OnMouseDown = [=](TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        live->SetLightOn(true);
        liveLamp->SetLightOn(true);
    };
    live->OnMouseUp = [=](TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        live->SetLightOn(false);
        liveLamp->SetLightOn(false);
    };
    auto* liveSel = new TZMSelector(&w);
    liveSel->move(280, 92);
    liveSel->SetSelectorType(st102);
    liveSel->SetSelectorPosition(sp0);
    w.show();
    if (argc > 1) {
        QApplication::processEvents();
        const QPoint at(12, 12);
        QMouseEvent press(QEvent::MouseButtonPress, at, live->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(live, &press);
        QApplication::processEvents();
        return w.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    return app.exec();
}
