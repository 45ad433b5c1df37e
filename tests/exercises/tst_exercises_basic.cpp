// The basic trainer's exercises: each reference passes every scenario, and
// each broken copy fails first where its fault shows.

#include "global.h"
#include "msgbox.h"
#include "mutations.h"

using namespace mutationtest;

class TestExercisesBasic : public QObject {
    Q_OBJECT

private slots:
    void init() { global::Reset(); }

    void references_data() {
        addReferenceRows({"basic-motor", "basic-reversing", "basic-cylinder", "basic-sequence",
                          "basic-counter", "basic-timed", "basic-alarm", "basic-cycles"});
    }
    void references() {
        platform::RecordingMessageBoxes boxes;
        checkReference();
    }

    void mutations_data() {
        addMutationColumns();
        QTest::newRow("motor: no self-holding")
            << "basic-motor"
            << "      O     A      8.6          // self-holding\n"
            << ""
            << "start and stop"
            << "expect_always: motor M4 running";
        QTest::newRow("motor: overload ignored")
            << "basic-motor"
            << "      UN    E      0.4          // overload relay M4 not tripped\n"
            << ""
            << "overload trips and blocks the start"
            << "expect: A 8.6 == 0";
        QTest::newRow("motor: runs without power")
            << "basic-motor"
            << "      U     E      0.0          // power on\n"
            << ""
            << "no start without power, emergency stop"
            << "expect_always: A 8.6 == 0";
        QTest::newRow("reversing: interlock removed")
            << "basic-reversing"
            << "      UN    A      8.0          // interlock: not while running in reverse\n"
            << ""
            << "forward, refused reverse, stop, reverse"
            << "expect_always: A 8.0 == 1 and A 8.1 == 0";
        QTest::newRow("reversing: overload ignored in reverse")
            << "basic-reversing"
            << "      UN    A      8.1          // interlock: not while running forward\n      U   "
               "  E      0.0\n      UN    E      0.1\n"
            << "      UN    A      8.1          // interlock: not while running forward\n      U   "
               "  E      0.0\n"
            << "overload while running in reverse"
            << "expect: A 8.0 == 0";
        QTest::newRow("cylinder: stop ignored") << "basic-cylinder"
                                                << "      O     E      1.4\n"
                                                << ""
                                                << "strokes until cycle stop"
                                                << "expect_always: cylinder C1 at home";
        QTest::newRow("cylinder: no return at the front switch")
            << "basic-cylinder"
            << "      O     E      6.1          // C1 extended\n"
            << ""
            << "strokes until cycle stop"
            << "wait_for: cylinder C1 at home";
        QTest::newRow("sequence: step 2 without C1's switch")
            << "basic-sequence"
            << "      U     M     10.0\n      U     E      6.1\n"
            << "      U     M     10.0\n"
            << "one cycle in order"
            << "never: C2.position > 0";
        QTest::newRow("sequence: C2 back too early")
            << "basic-sequence"
            << "      U     M     10.1\n      U     E      6.3\n"
            << "      U     M     10.1\n"
            << "one cycle in order"
            << "wait_for: cylinder C2 at end";
        QTest::newRow("counter: two strokes") << "basic-counter"
                                              << "C#3"
                                              << "C#2"
                                              << "three strokes, then rest"
                                              << "wait_for: cylinder C1 at end";
        QTest::newRow("counter: never stops") << "basic-counter"
                                              << "      UN    Z      1\n"
                                              << "      U     Z      1\n"
                                              << "three strokes, then rest"
                                              << "expect: A 12.0 == 0";
        QTest::newRow("timed: timer too short") << "basic-timed"
                                                << "S5T#3S"
                                                << "S5T#2S"
                                                << "3 s M4, then 2 s M5"
                                                << "expect_always: A 8.6 == 1";
        QTest::newRow("timed: second timer too long") << "basic-timed"
                                                      << "S5T#2S"
                                                      << "S5T#3S"
                                                      << "3 s M4, then 2 s M5"
                                                      << "expect: A 8.7 == 0";
        QTest::newRow("alarm: missing acknowledgement")
            << "basic-alarm"
            << "      U     E      1.5\n      UN    E      0.1\n      R     M      1.1\n"
            << "      UN    E      0.1\n      R     M      1.1\n"
            << "trip, blink, reset, steady, acknowledge"
            << "expect_always: A 12.3 == 1";
        QTest::newRow("alarm: no blinking") << "basic-alarm"
                                            << "      U     M    100.5\n"
                                            << ""
                                            << "trip, blink, reset, steady, acknowledge"
                                            << "wait_for: A 12.3 == 0";
        QTest::newRow("alarm: restart before acknowledgement")
            << "basic-alarm"
            << "      UN    M      1.1\n      =     A      8.1\n"
            << "      =     A      8.1\n"
            << "trip, blink, reset, steady, acknowledge"
            << "expect_always: A 8.1 == 0";
    }
    void mutations() {
        platform::RecordingMessageBoxes boxes;
        checkMutation();
    }
};

QTEST_MAIN(TestExercisesBasic)
#include "tst_exercises_basic.moc"
