// The operator-panel controls: which property writes load which picture and
// draw the frame, the frame's pixels, selector stepping, the order of the
// control's own work and its events, and the release of a lost mouse.

#include "resources.h"
#include "zelmat_lamp.h"
#include "zelmat_pushbutton.h"
#include "zelmat_selector.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>
#include <memory>

using platform::TColor;

namespace {

constexpr TColor Bg = TZMPicture::PictureBackground;

TColor px(const TZMPicture& c, int x, int y) {
    return platform::fromQRgb(c.Picture().pixel(x, y));
}

// Sends one mouse event the way the window system delivers it.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void click(QWidget* w, QPoint pos = {12, 12}, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, pos, button);
    mouse(w, QEvent::MouseButtonRelease, pos, button);
}

// Applies "bt=3", "light=1", "lt=2", "st=1", "sp=2", separated by ';'.
void apply(TZMPicture* c, const QString& ops) {
    for (const QString& op : ops.split(u';', Qt::SkipEmptyParts)) {
        const QString key = op.section(u'=', 0, 0);
        const int v = op.section(u'=', 1).toInt();
        if (auto* b = qobject_cast<TZMPushButton*>(c)) {
            if (key == u"bt")
                b->SetButtonType(TButtonType(v));
            else if (key == u"light")
                b->SetLightOn(v != 0);
        } else if (auto* l = qobject_cast<TZMLamp*>(c)) {
            if (key == u"lt")
                l->SetLampType(TZMLampType(v));
            else if (key == u"light")
                l->SetLightOn(v != 0);
        } else if (auto* s = qobject_cast<TZMSelector*>(c)) {
            if (key == u"st")
                s->SetSelectorType(TZMSelectorType(v));
            else if (key == u"sp")
                s->SetSelectorPosition(TZMSelectorPosition(v));
        }
    }
}

QString state(TZMPicture* c) {
    if (auto* b = qobject_cast<TZMPushButton*>(c))
        return QStringLiteral("bt=%1 light=%2").arg(int(b->ButtonType())).arg(int(b->LightOn()));
    if (auto* l = qobject_cast<TZMLamp*>(c))
        return QStringLiteral("lt=%1 light=%2").arg(int(l->LampType())).arg(int(l->LightOn()));
    auto* s = qobject_cast<TZMSelector*>(c);
    return QStringLiteral("st=%1 sp=%2")
        .arg(int(s->SelectorType()))
        .arg(int(s->SelectorPosition()));
}

std::unique_ptr<TZMPicture> make(const QString& kind) {
    if (kind == u"button")
        return std::make_unique<TZMPushButton>();
    if (kind == u"lamp")
        return std::make_unique<TZMLamp>();
    return std::make_unique<TZMSelector>();
}

// True when the picture's inside (all but the frame ring) is the named picture's.
bool insideIs(const TZMPicture& c, const QString& name) {
    const QImage want = platform::picture(name);
    if (want.isNull() || c.Picture().size() != want.size())
        return false;
    return c.Picture().copy(1, 1, 23, 23) == want.copy(1, 1, 23, 23);
}

} // namespace

class TstPanelControls : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void propertyWrites_data();
    void propertyWrites();
    void pictures_data();
    void pictures();
    void drawFrame_data();
    void drawFrame();
    void selectorStepping_data();
    void selectorStepping();
    void eventOrder_data();
    void eventOrder();
    void lightChangeWhilePressedKeepsSunkenFrame();
    void lostMouseReleasesAtOnce_data();
    void lostMouseReleasesAtOnce();
};

void TstPanelControls::construction() {
    TZMPushButton b;
    QCOMPARE(b.LastPictureName(), QStringLiteral("PbGreenOff"));
    QCOMPARE(b.size(), QSize(25, 25));
    QCOMPARE(state(&b), QStringLiteral("bt=0 light=0"));
    QVERIFY(b.Autosize());
    TZMLamp l;
    QCOMPARE(l.LastPictureName(), QStringLiteral("LGreenOff"));
    QCOMPARE(l.size(), QSize(25, 25));
    TZMSelector s;
    QCOMPARE(s.PictureLoads(), 0);
    QVERIFY(s.Picture().isNull());
    QVERIFY(s.Autosize());
}

void TstPanelControls::propertyWrites_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("loaded"); // empty: no picture loaded
    QTest::addColumn<bool>("frame");
    QTest::addColumn<QString>("after");

    // GIVEN a control in a state, WHEN one property is written, THEN ...
    QTest::newRow("button light same") << "button"
                                       << ""
                                       << "light=0"
                                       << "" << true << "bt=0 light=0";
    QTest::newRow("button light on") << "button"
                                     << ""
                                     << "light=1"
                                     << "PbGreenOn" << true << "bt=0 light=1";
    QTest::newRow("button light off") << "button"
                                      << "light=1"
                                      << "light=0"
                                      << "PbGreenOff" << true << "bt=0 light=0";
    QTest::newRow("button type same") << "button"
                                      << ""
                                      << "bt=0"
                                      << "" << true << "bt=0 light=0";
    QTest::newRow("button type red") << "button"
                                     << ""
                                     << "bt=3"
                                     << "PbRedOff" << true << "bt=3 light=0";
    QTest::newRow("button type while lit shows off picture")
        << "button"
        << "light=1"
        << "bt=2"
        << "PbBlueOff" << true << "bt=2 light=1";
    QTest::newRow("button lit again after type change is no change")
        << "button"
        << "light=1;bt=2"
        << "light=1"
        << "" << true << "bt=2 light=1";
    QTest::newRow("button off then on after type change") << "button"
                                                          << "light=1;bt=2;light=0"
                                                          << "light=1"
                                                          << "PbBlueOn" << true << "bt=2 light=1";
    QTest::newRow("button black on") << "button"
                                     << "bt=1"
                                     << "light=1"
                                     << "PbBlackOn" << true << "bt=1 light=1";

    QTest::newRow("lamp light same") << "lamp"
                                     << ""
                                     << "light=0"
                                     << "" << false << "lt=0 light=0";
    QTest::newRow("lamp light on") << "lamp"
                                   << ""
                                   << "light=1"
                                   << "LGreenOn" << false << "lt=0 light=1";
    QTest::newRow("lamp type same") << "lamp"
                                    << ""
                                    << "lt=0"
                                    << "" << false << "lt=0 light=0";
    QTest::newRow("lamp type blue") << "lamp"
                                    << ""
                                    << "lt=3"
                                    << "LBlueOff" << false << "lt=3 light=0";
    QTest::newRow("lamp type while lit") << "lamp"
                                         << "light=1"
                                         << "lt=1"
                                         << "LRedOff" << false << "lt=1 light=1";
    QTest::newRow("lamp lit again after type change") << "lamp"
                                                      << "light=1;lt=1"
                                                      << "light=1"
                                                      << "" << false << "lt=1 light=1";

    QTest::newRow("selector type same") << "selector"
                                        << ""
                                        << "st=0"
                                        << "" << false << "st=0 sp=0";
    QTest::newRow("selector type 102") << "selector"
                                       << ""
                                       << "st=1"
                                       << "sel102_0" << false << "st=1 sp=0";
    QTest::newRow("selector type change keeps position") << "selector"
                                                         << "st=1;sp=2"
                                                         << "st=0"
                                                         << "sel01_0" << false << "st=0 sp=2";
    QTest::newRow("selector position same reloads") << "selector"
                                                    << "st=1;sp=1"
                                                    << "sp=1"
                                                    << "sel102_1" << true << "st=1 sp=1";
    QTest::newRow("selector position agrees after type change") << "selector"
                                                                << "st=1;sp=1;st=0"
                                                                << "sp=1"
                                                                << "sel01_1" << true << "st=0 sp=1";
    QTest::newRow("selector 102 position 2") << "selector"
                                             << "st=1"
                                             << "sp=2"
                                             << "sel102_2" << true << "st=1 sp=2";
    // A two-position selector has no third position: the write is refused.
    QTest::newRow("selector 01 refuses sp2") << "selector"
                                             << "st=0;sp=1"
                                             << "sp=2"
                                             << "" << false << "st=0 sp=1";
}

void TstPanelControls::propertyWrites() {
    QFETCH(QString, kind);
    QFETCH(QString, setup);
    QFETCH(QString, write);
    QFETCH(QString, loaded);
    QFETCH(bool, frame);
    QFETCH(QString, after);

    auto c = make(kind);
    apply(c.get(), setup);
    const QImage before = c->Picture();
    c->ResetObservations();
    apply(c.get(), write);

    QCOMPARE(c->LastPictureName(), loaded);
    QCOMPARE(c->PictureLoads(), loaded.isEmpty() ? 0 : 1);
    QCOMPARE(c->FrameDraws() > 0, frame);
    QCOMPARE(state(c.get()), after);
    if (loaded.isEmpty())
        QCOMPARE(c->Picture(), before);
    else
        QVERIFY(insideIs(*c, loaded));
}

void TstPanelControls::pictures_data() {
    QTest::addColumn<QString>("name");
    for (const char* n : {"PbGreenOff", "PbGreenOn",  "PbBlackOff", "PbBlackOn",   "PbBlueOff",
                          "PbBlueOn",   "PbRedOff",   "PbRedOn",    "PbYellowOff", "PbYellowOn",
                          "PbWhiteOff", "PbWhiteOn",  "LGreenOff",  "LGreenOn",    "LRedOff",
                          "LRedOn",     "LYellowOff", "LYellowOn",  "LBlueOff",    "LBlueOn",
                          "sel01_0",    "sel01_1",    "sel102_0",   "sel102_1",    "sel102_2"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

// Every picture is 25 x 25 with a background ring, found whatever the case,
// and the lit pictures differ from the unlit ones except the black button's.
void TstPanelControls::pictures() {
    QFETCH(QString, name);
    const QImage pic = platform::picture(name);
    QCOMPARE(pic.size(), QSize(25, 25));
    QCOMPARE(platform::picture(name.toUpper()), pic);
    QCOMPARE(platform::picture(name.toLower()), pic);
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(platform::fromQRgb(pic.pixel(i, 0)), Bg);
        QCOMPARE(platform::fromQRgb(pic.pixel(i, 24)), Bg);
        QCOMPARE(platform::fromQRgb(pic.pixel(0, i)), Bg);
        QCOMPARE(platform::fromQRgb(pic.pixel(24, i)), Bg);
    }
    if (name.endsWith(u"On")) {
        const QImage off = platform::picture(name.chopped(2) + QStringLiteral("Off"));
        QCOMPARE(pic == off, name == u"PbBlackOn");
    }
}

void TstPanelControls::drawFrame_data() {
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<TColor>("colour");
    const TColor grey = platform::clGray, white = platform::clWhite;
    QTest::newRow("pressed top left") << true << QPoint(0, 0) << grey;
    QTest::newRow("pressed top row") << true << QPoint(12, 0) << grey;
    QTest::newRow("pressed top right") << true << QPoint(24, 0) << white;
    QTest::newRow("pressed left column") << true << QPoint(0, 12) << grey;
    QTest::newRow("pressed bottom left") << true << QPoint(0, 24) << white;
    QTest::newRow("pressed bottom row") << true << QPoint(12, 24) << white;
    QTest::newRow("pressed bottom right") << true << QPoint(24, 24) << white;
    QTest::newRow("pressed right column") << true << QPoint(24, 12) << white;
    for (QPoint p : {QPoint(0, 0), QPoint(24, 0), QPoint(0, 24), QPoint(24, 24), QPoint(12, 0)})
        QTest::addRow("released %d,%d", p.x(), p.y()) << false << p << Bg;
}

void TstPanelControls::drawFrame() {
    QFETCH(bool, pressed);
    QFETCH(QPoint, at);
    QFETCH(TColor, colour);
    for (bool selector : {false, true}) {
        std::unique_ptr<TZMPicture> c;
        if (selector) {
            auto s = std::make_unique<TZMSelector>();
            s->SetSelectorType(st102);
            s->SetSelectorPosition(sp0);
            c = std::move(s);
        } else {
            c = std::make_unique<TZMPushButton>();
        }
        mouse(c.get(), QEvent::MouseButtonPress, {12, 12});
        if (!pressed)
            mouse(c.get(), QEvent::MouseButtonRelease, {12, 12});
        QCOMPARE(px(*c, at.x(), at.y()), colour);
        // The picture's inside is untouched by the frame.
        QVERIFY(insideIs(*c, c->LastPictureName()));
    }
}

void TstPanelControls::selectorStepping_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("x");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("to");
    const Qt::MouseButton L = Qt::LeftButton;
    QTest::newRow("01 sp0 -> sp1") << int(st01) << 0 << 3 << L << 1;
    QTest::newRow("01 sp1 -> sp0") << int(st01) << 1 << 20 << L << 0;
    QTest::newRow("01 sp2 (after type change) -> sp0") << int(st01) << 2 << 20 << L << 0;
    QTest::newRow("102 sp0 x=0 -> sp1") << int(st102) << 0 << 0 << L << 1;
    QTest::newRow("102 sp0 x=12 -> sp1") << int(st102) << 0 << 12 << L << 1;
    QTest::newRow("102 sp0 x=13 -> sp2") << int(st102) << 0 << 13 << L << 2;
    QTest::newRow("102 sp0 x=24 -> sp2") << int(st102) << 0 << 24 << L << 2;
    QTest::newRow("102 sp1 right half -> sp0") << int(st102) << 1 << 20 << L << 0;
    QTest::newRow("102 sp2 left half -> sp0") << int(st102) << 2 << 2 << L << 0;
    QTest::newRow("right button steps") << int(st102) << 0 << 20 << Qt::RightButton << 2;
    QTest::newRow("middle button steps") << int(st01) << 0 << 20 << Qt::MiddleButton << 1;
}

void TstPanelControls::selectorStepping() {
    QFETCH(int, type);
    QFETCH(int, from);
    QFETCH(int, x);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, to);
    TZMSelector s;
    if (type == st01 && from == sp2) {
        s.SetSelectorType(st102);
        s.SetSelectorPosition(sp2);
        s.SetSelectorType(st01);
    } else {
        s.SetSelectorType(TZMSelectorType(type));
        s.SetSelectorPosition(TZMSelectorPosition(from));
    }
    QCOMPARE(s.width(), 25);
    // The vertical position plays no part.
    click(&s, QPoint(x, 3), button);
    QCOMPARE(int(s.SelectorPosition()), to);
    QCOMPARE(s.LastPictureName(),
             TZMSelector::PictureName(TZMSelectorType(type), TZMSelectorPosition(to)));
    QVERIFY(!s.Pressed());
}

void TstPanelControls::eventOrder_data() {
    QTest::addColumn<QString>("kind");
    // p press, r release, d double click, o release outside; R / M: a right
    // or middle press and release
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("log");

    // Each handler logs what it sees: Pressed (P1/P0), the frame (sunken S or
    // flat F) and, for the selector, the position.
    QTest::newRow("button click") << "button"
                                  << "pr"
                                  << "down P1 S|click P1 S|up P0 F";
    QTest::newRow("button double click")
        << "button"
        << "prdr"
        << "down P1 S|click P1 S|up P0 F|down P1 S|click P1 S|up P0 F";
    QTest::newRow("button release outside") << "button"
                                            << "po"
                                            << "down P1 S|up P0 F";
    QTest::newRow("button release alone") << "button"
                                          << "r"
                                          << "";
    QTest::newRow("right and middle buttons press and release but never click")
        << "button"
        << "RM"
        << "down P1 S|up P0 F|down P1 S|up P0 F";
    QTest::newRow("selector click") << "selector"
                                    << "pr"
                                    << "down sp1 P0 F|click sp1 P1 S|up sp1 P1 S";
    QTest::newRow("selector double click back where it was")
        << "selector"
        << "prdr"
        << "down sp1 P0 F|click sp1 P1 S|up sp1 P1 S|down sp0 P0 F|click sp0 P1 S|up sp0 P1 S";
}

void TstPanelControls::eventOrder() {
    QFETCH(QString, kind);
    QFETCH(QString, events);
    QFETCH(QString, log);

    auto c = make(kind);
    auto* sel = qobject_cast<TZMSelector*>(c.get());
    if (sel) {
        sel->SetSelectorType(st01);
        sel->SetSelectorPosition(sp0);
    }
    QStringList seen;
    auto note = [&](const char* what, TZMPicture* sender) {
        QCOMPARE(sender, c.get());
        bool pressed;
        QString s = QLatin1String(what);
        if (auto* b = qobject_cast<TZMPushButton*>(sender)) {
            pressed = b->Pressed();
        } else {
            s += QStringLiteral(" sp%1").arg(int(sel->SelectorPosition()));
            pressed = sel->Pressed();
        }
        s += pressed ? QStringLiteral(" P1") : QStringLiteral(" P0");
        s += px(*sender, 0, 0) == platform::clGray ? QStringLiteral(" S") : QStringLiteral(" F");
        seen << s;
    };
    c->OnMouseDown = [&](TZMPicture* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        note("down", s);
    };
    c->OnMouseUp = [&](TZMPicture* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        note("up", s);
    };
    c->OnClick = [&](TZMPicture* s) { note("click", s); };

    for (QChar e : events) {
        if (e == u'p')
            mouse(c.get(), QEvent::MouseButtonPress, {5, 5});
        else if (e == u'd')
            mouse(c.get(), QEvent::MouseButtonDblClick, {5, 5});
        else if (e == u'r')
            mouse(c.get(), QEvent::MouseButtonRelease, {5, 5});
        else if (e == u'o')
            mouse(c.get(), QEvent::MouseButtonRelease, {40, 5});
        else if (e == u'R')
            click(c.get(), {5, 5}, Qt::RightButton);
        else if (e == u'M')
            click(c.get(), {5, 5}, Qt::MiddleButton);
    }
    QCOMPARE(seen.join(u'|'), log);
    // Afterwards the frame is flat again.
    QCOMPARE(px(*c, 0, 0), Bg);
}

void TstPanelControls::lightChangeWhilePressedKeepsSunkenFrame() {
    TZMPushButton b;
    b.SetButtonType(btYellow);
    mouse(&b, QEvent::MouseButtonPress, {12, 12});
    b.SetLightOn(true);
    QCOMPARE(b.LastPictureName(), QStringLiteral("PbYellowOn"));
    QVERIFY(insideIs(b, QStringLiteral("PbYellowOn")));
    QCOMPARE(px(b, 0, 0), platform::clGray);
    QCOMPARE(px(b, 24, 24), platform::clWhite);
    // What the control paints is its picture, frame included.
    QCOMPARE(b.grab().toImage().convertToFormat(QImage::Format_RGB32), b.Picture());
    mouse(&b, QEvent::MouseButtonRelease, {12, 12});
    QVERIFY(b.LightOn());
    QCOMPARE(px(b, 0, 0), Bg);
    QCOMPARE(px(b, 24, 24), Bg);
}

void TstPanelControls::lostMouseReleasesAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    for (const char* kind : {"button", "selector"})
        for (const char* cause : {"modal box from handler", "window deactivated", "window hidden",
                                  "control hidden", "control disabled"})
            QTest::addRow("%s, %s", kind, cause) << kind << cause;
}

// A control that loses the mouse while held acts as released at once, so the
// input its handlers set does not stay set; the late real release is ignored.
void TstPanelControls::lostMouseReleasesAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);

    QWidget window;
    QWidget other;
    auto c = make(kind);
    c->setParent(&window);
    if (auto* s = qobject_cast<TZMSelector*>(c.get())) {
        s->SetSelectorType(st01);
        s->SetSelectorPosition(sp0);
    }
    window.show();
    other.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(window.isActiveWindow());

    bool input = false; // stands for the input bit the panel drives
    int ups = 0, clicks = 0;
    std::unique_ptr<QDialog> box;
    c->OnMouseDown = [&](TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        input = true;
        if (cause == u"modal box from handler") {
            box = std::make_unique<QDialog>(&window);
            box->setModal(true);
            box->open();
            QVERIFY(box->isVisible());
        }
    };
    c->OnMouseUp = [&](TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        input = false;
        ++ups;
    };
    c->OnClick = [&](TZMPicture*) { ++clicks; };

    mouse(c.get(), QEvent::MouseButtonPress, {12, 12}, Qt::RightButton);
    if (cause == u"window deactivated")
        QApplication::setActiveWindow(&other);
    else if (cause == u"window hidden")
        window.hide();
    else if (cause == u"control hidden")
        c->hide();
    else if (cause == u"control disabled")
        c->setEnabled(false);

    QVERIFY(!input);
    QCOMPARE(ups, 1);
    QVERIFY(!c->Held());
    QCOMPARE(px(*c, 0, 0), Bg); // flat frame
    if (auto* b = qobject_cast<TZMPushButton*>(c.get()))
        QVERIFY(!b->Pressed());
    else
        QVERIFY(!qobject_cast<TZMSelector*>(c.get())->Pressed());

    // The real release arriving later does nothing.
    mouse(c.get(), QEvent::MouseButtonRelease, {12, 12}, Qt::RightButton);
    QCOMPARE(ups, 1);
    QCOMPARE(clicks, 0);
    if (box)
        box->close();
}

QTEST_MAIN(TstPanelControls)
#include "tst_panelcontrols.moc"
