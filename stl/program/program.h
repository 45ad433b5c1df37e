#pragma once
// A parsed Statement List program: blocks (OB 1, OB 100, FCs and FBs)
// holding instructions whose operands are already decoded into areas,
// offsets and constants, and the program's data blocks. The parser
// (source/parser.h) builds it from source text; the CPU (cpu/cpu.h)
// resolves the operands into pointers when it loads the program, so
// execution never looks at text again.

#include "program/blockiface.h"
#include "program/datablock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace softplc {

// Execution opcodes. The parser picks the exact variant (memory bit, timer
// bit, constant or accumulator operand, ...) so the CPU's loop needs no
// further decoding.
enum class Op : std::uint8_t {
    Nop,
    // Bit logic on a memory bit (input, output, marker).
    A,
    AN,
    O,
    ON,
    X,
    XN,
    // Bit logic on a timer (value = number), counter or status-word
    // condition (value = StwCond); aux = LogicKind.
    LogicTimer,
    LogicCounter,
    LogicStw,
    NestOpen, // aux = LogicKind
    NestClose,
    OrAlone, // O without operand: AND before OR
    Assign,
    SetBit,
    ResetBit,
    Not,
    SetRlo,
    ClrRlo,
    Save,
    EdgePos,
    EdgeNeg,
    // Timers (value = timer number, aux = TimerMode for TimerStart).
    TimerStart,
    TimerEnable,
    TimerReset,
    LoadTimer,
    LoadTimerBcd,
    // Counters (value = counter number).
    CounterSet,
    CounterReset,
    CounterUp,
    CounterDown,
    CounterEnable,
    LoadCounter,
    LoadCounterBcd,
    // Load and transfer.
    LoadByte,
    LoadWord,
    LoadDword,
    LoadConst,
    TransferByte,
    TransferWord,
    TransferDword,
    LoadStw,     // L STW
    TransferStw, // T STW
    // Accumulators.
    Tak,
    Push,
    Pop,
    PeriphLoad,     // L PEB/PEW/PED reaching past the I/O (those bytes read 0)
    PeriphTransfer, // T PAB/PAW/PAD: the process image and the outputs at once
    Ent,            // S7-400: ACCU 3 -> ACCU 4, ACCU 2 -> ACCU 3
    Leave,          // S7-400: ACCU 3 -> ACCU 2, ACCU 4 -> ACCU 3
    Inc,
    Dec,
    // Integer arithmetic.
    AddI,
    SubI,
    MulI,
    DivI,
    AddD,
    SubD,
    MulD,
    DivD,
    ModD,
    AddConstI,
    AddConstD,
    // Compare: aux = CmpKind.
    CmpI,
    CmpD,
    CmpR,
    // Word logic: aux = 1 when the second operand is the constant in value.
    AndW,
    OrW,
    XorW,
    AndD,
    OrD,
    XorD,
    // Shifts and rotates: value = count, or -1 for the count in ACCU 2-LL.
    Slw,
    Srw,
    Ssi,
    Sld,
    Srd,
    Ssd,
    Rld,
    Rrd,
    Rlda,
    Rrda,
    Invi,
    Negi,
    Invd,
    Negd,
    SwapW,
    SwapD,
    // Conversions.
    Itd,
    Itb,
    Bti,
    Dtb,
    Btd,
    Dtr,
    Rnd,
    RndUp,
    RndDown,
    Trunc,
    // Floating point.
    AddR,
    SubR,
    MulR,
    DivR,
    AbsR,
    NegR,
    SqrR,
    SqrtR,
    ExpR,
    LnR,
    SinR,
    CosR,
    TanR,
    AsinR,
    AcosR,
    AtanR,
    // Jumps: target = instruction index inside the block (-1: missing label).
    Ju,
    Jc,
    Jcn,
    Jcb,
    Jnb,
    Jbi,
    Jnbi,
    Jo,
    Jos,
    Jz,
    Jn,
    Jp,
    Jm,
    Jpz,
    Jmz,
    Juo,
    Jl, // value = number of list entries after it, target = past the list
    Loop,
    // Block calls and ends (value = FC number).
    Call,
    CallCond,
    BlockEnd,
    BlockEndCond,
    StopCpu, // CALL SFC 46
    // Self-checking extensions.
    Assert, // aux = CmpKind, operands lhs and rhs
    StwReset,
    Sleep,
    // An operand outside its area: runtime error when reached.
    AreaError,
    // Data blocks (datablock.h). AUF/OPN DB n and DI n: opd.block = n.
    OpenDb,
    OpenDi,
    SwapDbDi,  // TDB / CDB
    LoadDbReg, // L DBNO, DBLG, DINO, DILG: aux = 0..3
    // Memory operand in a data block: aux = the instruction's memory form
    // (A, AN, O, ON, X, XN, Assign, SetBit, ResetBit, EdgePos, EdgeNeg,
    // LoadByte..TransferDword). DbAccess: fully qualified (DB n.DBW m), the
    // address resolved at load; DbRegAccess/DiRegAccess: DBW m / DIW m in
    // the block open in the DB or DI register, checked at run time.
    DbAccess,
    DbRegAccess,
    DiRegAccess,
    // Fully qualified loads and transfers (DbAccess's most frequent forms,
    // one dispatch each): p resolved, imm = block index.
    DbLoadByte,
    DbLoadWord,
    DbLoadDword,
    DbTransferByte,
    DbTransferWord,
    DbTransferDword,
    // Block variables (blockiface.h): aux = the memory form as for DbAccess.
    // LocalAccess: L area of the running block (imm = byte, pad = width);
    // ParamAccess: an FC parameter (imm = slot), through the pointer the
    // call passed; InstAccess: the running FB's instance data (imm = byte
    // from the start of its instance, pad = width).
    LocalAccess,
    ParamAccess,
    InstAccess,
    // A member of a complex parameter (#rec.Menge): through the pointer the
    // call passed (imm = slot | byte of the member << 16), the member's bit
    // in mask; aux and pad as for ParamAccess.
    ParamMember,
    // CALL with a parameter list, of an FC, an FB with its instance, a
    // multi-instance, an SFB or SFC 64: Instruction::call.
    CallBlock,
    // A timer or counter instruction on an FC's TIMER or COUNTER parameter:
    // pad = the instruction's op, imm = slot; runs as that op on the number
    // the call passed.
    ParamNumber,
    // Pointers and indirect addressing (pointers.h). IndirectAccess: a
    // memory operand whose address is computed at run time from
    // Operand::ind; aux = the memory form as for DbAccess. IndirectTimer,
    // IndirectCounter: aux = the timer/counter instruction. IndirectCall:
    // UC/CC FC [MW n], aux = Call or CallCond.
    IndirectAccess,
    IndirectTimer,
    IndirectCounter,
    IndirectCall,
    // AUF #db / AUF DI #db through a BLOCK_DB parameter: the number read
    // from Operand::ind's pointer at run time; aux = OpenDb or OpenDi.
    IndirectOpen,
    // Address registers, aux = 1 or 2 (AR1, AR2). ArLoad (LAR1/LAR2) and
    // ArTransfer (TAR1/TAR2): from/to ACCU 1 (opd None), the other register
    // (opd Accu, offset 1/2), a double word in memory, or for ArLoad a P#
    // constant (opd Const). ArAdd (+AR1/+AR2): ACCU 1-L or a P# constant.
    ArLoad,
    ArTransfer,
    ArSwap, // CAR
    ArAdd,
    // CALL SFC 20 (BLKMOV) and SFC 21 (FILL): Instruction::call, number 20/21.
    SfcBlock,
    Count_
};

enum class LogicKind : std::uint8_t { And, AndNot, Or, OrNot, Xor, XorNot };

// Status-word conditions usable as bit operands (U OV, U ==0, ...).
enum class StwCond : std::uint8_t {
    Ov,
    Os,
    Br,
    Zero,
    NotZero,
    Pos,
    Neg,
    PosZero,
    NegZero,
    Unord,
    // The raw bits, for __STW.
    Fc,
    Rlo,
    Sta,
    Or,
    Cc0,
    Cc1
};

enum class CmpKind : std::uint8_t { Eq, Ne, Gt, Lt, Ge, Le };

// Timer modes: pulse (SI/SP), extended pulse (SV/SE), on-delay (SE/SD),
// retentive on-delay (SS), off-delay (SA/SF).
enum class TimerMode : std::uint8_t { Pulse, ExtPulse, OnDelay, RetOnDelay, OffDelay };

enum class Area : std::uint8_t {
    None,
    Input,
    Output,
    Marker,
    DataBlock, // DB n.DBX/DBB/DBW/DBD: Operand::block = n
    DbReg,     // DBX/DBB/DBW/DBD: the block open in the DB register
    DiReg,     // DIX/DIB/DIW/DID: the block open in the DI register
    Local,     // L area of the running block (#temp, L 0.0, LW 2): offset from its start
    Param,     // an FC's parameter (#name): offset = slot
    Instance,  // an FB's variable (#name): offset in its instance data
    PeriphIn,  // PEB/PEW/PED (PIB/PIW/PID): the inputs as the I/O last delivered them
    PeriphOut, // PAB/PAW/PAD (PQB/PQW/PQD): the outputs, written at once
};

enum class OperandKind : std::uint8_t {
    None,
    Bit,
    Byte,
    Word,
    Dword,
    Timer,
    Counter,
    Const,
    RealConst,
    Accu,
    Stw,
    DbRegister, // DBNO, DBLG, DINO, DILG: value = 0..3
    Block,      // DB n or DI n after AUF/OPN: area DbReg/DiReg, Operand::block = n
    AnyPtr,     // P#DB5.DBX 2.0 BYTE 10 (pointers.h): value = length in bytes, width = type
};

struct IndirectRef;

struct Operand {
    OperandKind kind = OperandKind::None;
    Area area = Area::None;
    std::uint8_t bit = 0;
    std::uint8_t width = 0;   // constants: 1, 2 or 4 bytes as written
    bool pattern = false;     // constants: a bit pattern (B#16#, W#16#, 16#, 2#, C#, ...),
                              // not a signed number (decimal, L#, T#, REAL)
    std::uint32_t offset = 0; // byte offset, or timer/counter number, or accumulator 1/2
    std::int32_t value = 0;   // constant (REAL as its bit pattern), or StwCond for Stw
    std::string text;         // as written, for messages
    std::uint16_t block = 0;  // data block number (Area::DataBlock, OperandKind::Block)
    std::shared_ptr<const IndirectRef> ind; // an indirect operand (E [MD 10], MW [AR1, P#2.0])
    // Area::Param: the byte of a member inside the data a complex parameter
    // points at (#rec.Menge), -1 for the parameter itself.
    std::int32_t member = -1;
};

// An indirect operand: E [MD 10] (memory-indirect: the pointer is read from
// `pointer`), MW [AR1, P#2.0] (area-internal register-indirect) or
// W [AR1, P#0.0] (area-crossing: area None, taken from the register).
struct IndirectRef {
    enum class Via : std::uint8_t { Memory, Ar1, Ar2 };
    Via via = Via::Memory;
    Area area = Area::None; // Input, Output, Marker, DbReg, DiReg, Local; None: from AR
    // Bit, Byte, Word, Dword, Timer, Counter, Block (FC; a DB to open:
    // area DbReg or DiReg)
    OperandKind kind = OperandKind::Bit;
    Operand pointer;                // Via::Memory: the DWORD (WORD for T/Z/FC) operand
    std::uint32_t displacement = 0; // register forms: P#byte.bit as byte * 8 + bit
};

// One formal parameter of a CALL and the actual operand given for it.
struct CallArgument {
    std::string name;
    VarSection section = VarSection::Input;
    DbType type = DbType::Bool;
    std::uint32_t formal = 0; // FC: slot; FB: byte in the instance
    std::uint8_t formalBit = 0;
    std::uint32_t size = 1; // bytes (BOOL: 1); a complex parameter: its data
    bool byPointer = false; // a complex parameter passed as a pointer to the actual's data
    Operand actual;         // kind None: not given (an FB keeps its instance value)
};

enum class CallKind : std::uint8_t { Fc, Fb, Multi, Sfb, Sfc };

struct CallBinding {
    CallKind kind = CallKind::Fc;
    int number = 0;                // FC, FB, SFB or SFC number (Multi: the FB or SFB)
    bool multiSfb = false;         // Multi: the static variable is an SFB
    int instanceDb = 0;            // Fb, Sfb: the instance data block
    std::uint32_t multiOffset = 0; // Multi: byte of the instance in the caller's instance
    std::uint32_t instanceBytes = 0;
    std::vector<CallArgument> args;
};

struct Instruction {
    Op op = Op::Nop;
    std::uint8_t aux = 0;
    Operand opd;              // the operand of ordinary instructions
    Operand rhs;              // second operand of __ASSERT
    std::int32_t target = -1; // jumps: index in the block
    std::string label;        // jumps: label name as written
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string text;                        // the statement as written, trimmed
    std::shared_ptr<const CallBinding> call; // CallBlock, SfcBlock
};

enum class BlockKind : std::uint8_t { OB, FC, FB };

struct Block {
    BlockKind kind = BlockKind::OB;
    int number = 1;
    std::vector<Instruction> code; // ends with an implicit BE
    BlockInterface iface;          // parameters, static and temporary variables
};

enum class Mnemonics : std::uint8_t { Auto, German, English };

// One source of a program read from several: where its lines are in the
// program's text (the sources one after the other, each after a comment
// line with its name).
struct ProgramSource {
    std::string file;
    int firstLine = 1; // of the source's first line in the program's text
    int lines = 0;
};

struct Program {
    std::string fileName;
    // Empty for a program of one source, whose lines are its file's lines.
    std::vector<ProgramSource> sources;
    // The numbers given to blocks named by symbols the symbol table does
    // not define: "FC 65535 \"Motor\"".
    std::vector<std::string> givenNumbers;
    Mnemonics mnemonics = Mnemonics::German;
    bool extended = false;
    std::vector<Block> blocks; // OB 1 first, then OB 100 if there is one, then FCs and FBs
    std::vector<DataBlock> dataBlocks;

    const Block* find(BlockKind kind, int number) const;
    const DataBlock* findDataBlock(int number) const;
    // The source file and its line of a line of the program's text.
    std::pair<std::string, int> sourceLine(int line) const;
};

// S5TIME helpers: time bases 10 ms, 100 ms, 1 s, 10 s (codes 0..3).
int timeBaseMs(int code);
// Encodes milliseconds as S5TIME (BCD value and time base); false when the
// time exceeds 2H46M30S.
bool encodeS5Time(std::int64_t ms, std::uint16_t& out);

} // namespace softplc
