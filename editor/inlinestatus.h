#pragma once
// The text of the inline program status: what the program status window
// shows in its columns, for one source line, in the columns the user chose.
// No widgets.
//
//   LineStatus s = lineStatus(*snapshot, 12, StatusColumns::Rlo | StatusColumns::Accu1);
//   // s.state == LineStatus::Ran, s.text == "RLO 1  ACCU1 42"

#include "cpu/monitor.h"

#include <QString>

namespace editor {

namespace StatusColumns {
enum : unsigned {
    Rlo = 1u << 0,
    Sta = 1u << 1,
    Accu1 = 1u << 2,
    Accu2 = 1u << 3,
    Stw = 1u << 4,
    Operand = 1u << 5,
};
}

struct LineStatus {
    enum State { None, Ran, NotRun } state = None; // None: no statement, or not recorded
    bool rlo = false;
    QString text;
};

// ACCU values in decimal (hex: 16#...).
LineStatus lineStatus(const softplc::CycleSnapshot& snap, std::uint32_t line, unsigned columns,
                      bool hex = false);

} // namespace editor
