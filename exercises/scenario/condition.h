#pragma once
// The conditions of a scenario's expectations: a small expression language
// over the process image and the plant's quantities.
//
//   A 8.1 == 1                     an output bit (A/Q) or input bit (E/I)
//   M1_RUN_FWD and not M1_RUN_REV  symbols of the I/O list
//   AB 12 == 0                     a whole byte (EB/IB, AB/QB)
//   tank1.level >= 8600            a plant quantity
//   cylinder C1 at end             C1.position == 10 ("at home": == 0)
//   motor M2 reverse               M2.reverse (also forward, running, stopped)
//
// Operators: or, and, not, == (or =), !=, <, <=, >, >=, parentheses;
// a value on its own is true when it is not 0. Inputs are what the PLC
// receives (after the instructor's faults), outputs what it wrote.

#include "tracebuffer.h"
#include "vocabulary.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace exercises {

// What a condition reads at one moment.
class Observation {
public:
    virtual ~Observation() = default;
    virtual bool bit(const trace::Signal& s) const = 0;
    virtual int byte(bool output, int n) const = 0;
    virtual std::int64_t quantity(const QString& name) const = 0;
};

struct Operand {
    enum Kind { Bit, Byte, Quantity, Number } kind = Number;
    trace::Signal signal; // Bit
    bool output = false;  // Byte
    int byteNo = 0;       // Byte
    QString name;         // Quantity; the text as written for every kind
    std::int64_t number = 0;
};

class Condition {
public:
    struct Node;
    Condition();
    ~Condition();
    Condition(Condition&&) noexcept;
    Condition& operator=(Condition&&) noexcept;
    Condition(const Condition&);
    Condition& operator=(const Condition&);

    // Parses `text`; on error returns false with `error` saying what is wrong.
    static bool parse(const QString& text, const Vocabulary& vocab, Condition* out, QString* error);

    bool holds(const Observation& o) const;
    // Every operand with the value it has now: "A 8.1 = 1, tank1.level = 120".
    QString valuesSeen(const Observation& o) const;
    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::shared_ptr<const Node> m_root;
    std::vector<Operand> m_operands;
};

} // namespace exercises
