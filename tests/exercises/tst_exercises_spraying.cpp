// The spraying line's exercises: each reference passes every scenario (with
// every seed), and each broken copy fails first where its fault shows.

#include "global.h"
#include "msgbox.h"
#include "mutations.h"

using namespace mutationtest;

class TestExercisesSpraying : public QObject {
    Q_OBJECT

private slots:
    void init() { global::Reset(); }

    void references_data() {
        addReferenceRows({"spray-manual-mixing", "spray-auto-mixing", "spray-transfer",
                          "spray-spraying", "spray-line"});
    }
    void references() {
        platform::RecordingMessageBoxes boxes;
        checkReference();
    }

    void mutations_data() {
        addMutationColumns();
        QTest::newRow("manual mixing: mixer interlock removed")
            << "spray-manual-mixing"
            << "      U     E      6.0          // tank 1 minimum switch\n"
            << ""
            << "fill by hand, then mix"
            << "expect_always: A 12.0 == 0";
        QTest::newRow("manual mixing: valve A ignores the full switch")
            << "spray-manual-mixing"
            << "      UN    E      6.1          // tank 1 maximum switch\n"
            << ""
            << "fill by hand, then mix"
            << "never: tank1.level > 8850";
        QTest::newRow("manual mixing: overload ignored") << "spray-manual-mixing"
                                                         << "      UN    E      0.1\n"
                                                         << ""
                                                         << "mixer overload"
                                                         << "expect: A 12.0 == 0";
        QTest::newRow("auto mixing: mixing time too short")
            << "spray-auto-mixing"
            << "S5T#10S"
            << "S5T#5S"
            << "one batch"
            << "expect_always: A 12.0 and mixer1.running";
        QTest::newRow("auto mixing: stop ignored") << "spray-auto-mixing"
                                                   << "      O     E      2.2\n"
                                                   << ""
                                                   << "stop cancels the batch"
                                                   << "expect: A 13.0 == 0";
        QTest::newRow("transfer: tank 1 switch not debounced")
            << "spray-transfer"
            << "      U     M     31.0\n      U     M     30.0\n"
            << "      U     M     31.0\n      U     E      6.0\n"
            << "tank 1 runs empty"
            << "expect_always: A 12.1 == 0";
        QTest::newRow("transfer: tank 2 full ignored") << "spray-transfer"
                                                       << "      UN    M     30.3\n"
                                                       << ""
                                                       << "tank 2 becomes full"
                                                       << "never: tank2.level > 28000";
        QTest::newRow("spraying: nozzle 1 without light barriers")
            << "spray-spraying"
            << "      U     M     40.0\n      U     A     12.3\n      =     A     13.2\n"
            << "      U     A     12.3\n      =     A     13.2\n"
            << "short workpieces sprayed at both stations"
            << "expect: tank2.level >= 19300";
        QTest::newRow("spraying: nozzle 2 never opens")
            << "spray-spraying"
            << "      U     E      6.7\n"
            << "      U     E      7.7\n"
            << "short workpieces sprayed at both stations"
            << "wait_for: parts_sprayed1 >= 3";
        QTest::newRow("line: mixing time too short") << "spray-line"
                                                     << "S5T#10S"
                                                     << "S5T#6S"
                                                     << "a batch, then automatic filling"
                                                     << "expect_always: A 12.1 == 0";
        QTest::newRow("line: conveyor alarm does not end automatic spraying")
            << "spray-line"
            << "      O     M     17.7\n      R     M     23.0\n"
            << "      R     M     23.0\n"
            << "automatic spraying, conveyor overload"
            << "expect: A 12.6 == 0";
    }
    void mutations() {
        platform::RecordingMessageBoxes boxes;
        checkMutation();
    }
};

QTEST_MAIN(TestExercisesSpraying)
#include "tst_exercises_spraying.moc"
